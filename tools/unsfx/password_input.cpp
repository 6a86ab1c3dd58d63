/*
 * Takes the password from a file's first line or from the terminal with echo off, reporting each
 * failure on stderr.
 */
#include "tools/unsfx/password_input.h"

#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

bool ReadPasswordFile(const std::string& path, std::string* password) {
  std::ifstream file(path);
  if (!file || !std::getline(file, *password)) {
    fprintf(stderr, "unsfx: cannot read a password from '%s'\n", path.c_str());
    return false;
  }
  // A trailing '\r' is removed so that a file saved with CRLF line ends gives the same password.
  if (!password->empty() && password->back() == '\r') password->pop_back();
  return true;
}

bool PromptPassword(std::string* password) {
  if (!isatty(STDIN_FILENO)) {
    fputs("unsfx: --password needs a terminal; use --password-file instead\n", stderr);
    return false;
  }
  fputs("Password: ", stderr);
  termios saved;
  tcgetattr(STDIN_FILENO, &saved);
  termios silent = saved;
  silent.c_lflag &= ~tcflag_t(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &silent);
  bool read = static_cast<bool>(std::getline(std::cin, *password));
  // The saved terminal settings are restored whether or not getline succeeded, so echo comes back
  // on.
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  fputs("\n", stderr);
  return read;
}
