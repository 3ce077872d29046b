/*
 * Returns the program's one session, made on the first call and shared by every later call.
 */
#include "TSession.h"

TSession &Session() {
    static TSession session;
    return session;
}
