#pragma once
#include <functional>

// Runs the event loop until the condition holds; false after timeoutMs without it.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
