#pragma once
// A field of a packed record as a value. gtest's EXPECT_EQ and similar take
// their arguments by reference, and a reference cannot bind to a field at an
// odd offset; passing the field by value copies it first.
namespace orun::test {

template <typename T>
constexpr T Value(T field) {
  return field;
}

}  // namespace orun::test
