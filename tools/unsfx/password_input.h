// Where unsfx takes a password from: a file's first line, or the terminal without echo.
// Never the command line, where other users could read it.
#pragma once
#include <string>

bool ReadPasswordFile(const std::string& path, std::string* password);
bool PromptPassword(std::string* password);
