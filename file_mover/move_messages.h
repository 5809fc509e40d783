// What move shows on standard output.
#pragma once

#include <string>
#include <string_view>

void showStartLines();
void showUsage();
void showSourceNotFound(std::string_view source);
// Asks about the file without a line end and waits for one key: its upper-case code.
// A key other than a letter, or input that has ended, counts as no.
int askOverwrite(std::string_view fileName);
void showPermissionDenied();
// One line saying that the move did not happen and why; it starts on a fresh line
// after a question.
void showNotMoved(std::string_view source, std::string_view target, std::string_view reason);
void showNotDeleted(std::string_view source, std::string_view target, std::string_view reason);
// The reason for the tool error number left by a failed rename, copy or delete.
std::string failureReason(int toolError, bool sourceSide);
