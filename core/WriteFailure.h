#pragma once
// What a clerk is told when a file could not be written: the file routine's
// own reason ("磁盘空间不足，不能写入“…”。"), wherever on the way (the archive,
// the project code) the failure was raised. The raw text of the exception
// stays for the message's detail.

#include <QString>

#include <exception>

// The routine's reason carried by e; empty when e did not come from a write.
QString WriteFailureCause(const std::exception &e);
// text with the reason, if any, on a line of its own under it.
QString WithWriteFailureCause(const QString &text, const std::exception &e);
// Why an operation that writes the clerk's files failed, in Chinese: the
// routine's reason when there is one, else what the failure means (an
// archive's file not found, not opened, damaged ..., the file named when
// the failure names one). The raw text of e is for the detail alone.
QString FailureReason(const std::exception &e);
