#pragma once

#include <Qt>

// Shows `shape` over every window of the program for its lifetime; nested ones stack.
class OverrideCursor {
public:
  explicit OverrideCursor(Qt::CursorShape shape);
  ~OverrideCursor();
  OverrideCursor(const OverrideCursor&) = delete;
  OverrideCursor& operator=(const OverrideCursor&) = delete;
};
