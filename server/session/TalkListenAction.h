#pragma once
// What a talk or listen request asks; the values are the wire's.
namespace orun {

enum class TalkListenAction : int { kTalkOn = 0, kTalkOff = 1, kListenOn = 2, kListenOff = 3 };
using enum TalkListenAction;

constexpr bool IsTalkAction(TalkListenAction action) { return action == kTalkOn || action == kTalkOff; }
constexpr bool IsOnAction(TalkListenAction action) { return action == kTalkOn || action == kListenOn; }

}  // namespace orun
