/*
 * Builds the exception, keeping the message for what() and Message().
 */
#include "EDatabaseError.h"

EDatabaseError::EDatabaseError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message) {}
