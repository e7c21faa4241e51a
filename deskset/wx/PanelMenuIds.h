#pragma once
// The panel's menu commands are numbers up to 32910, above the largest id a
// toolkit menu item may carry (0x7FFF). Menus are built with toolkit ids
// from this one table; a chosen item is turned back into its command, so
// the logic and the traces only ever see the command numbers.
namespace orun::panel {

// The toolkit id of a menu command; asserts the command is in the table.
int MenuItemId(int command);
// The command of a toolkit menu id, or -1 when the id is none of the table's.
int CommandOfMenuItem(int itemId);

}  // namespace orun::panel
