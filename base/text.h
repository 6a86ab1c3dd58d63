// Small text operations over 8-bit NUL-terminated strings. The stub has no C runtime, so the
// core uses these in both builds; every writing operation is bounded by the destination size.
#pragma once
#include "platform/format.h"

unsigned TextLength(const char* text);
// Copies at most size - 1 characters and always terminates; returns the length copied.
unsigned TextCopy(char* to, const char* from, unsigned size);
// Appends within size; returns the new length.
unsigned TextAppend(char* to, const char* from, unsigned size);
bool TextEqual(const char* a, const char* b);
bool TextEqualNoCase(const char* a, const char* b);
bool IsSeparator(char c);   // '/' or '\'
bool EndsInSeparator(const char* text);
