// Setter helper of the controls' published properties: a setter stores a new value and then
// repaints, re-lays out or fires its event, but does nothing when the value is unchanged.
#pragma once

// Stores Value in Field when they differ. Returns true when Field changed.
template <typename T>
bool StoreChanged(T& Field, const T& Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}
