#pragma once
// Exchanging the keys of two records of a project tree table, so that two
// siblings change places: each record takes the other's key and the
// children of each follow it (their Fpt). The whole exchange is one
// transaction on the table object, keys reach the table by keyed search, and
// the intermediate key is one no record uses.

#include <functional>

class TTable;

// True when the exchange is on disk. On any failure the transaction is
// rolled back, the table is as before and the answer is false. A table in a
// transaction of other work is not touched (false); that transaction is
// never rolled back here. midway runs
// inside the transaction after the first record has moved (a seam for
// failure tests; it may throw).
bool ExchangeSiblingKeys(TTable *table, double a, double b, const std::function<void()> &midway = {});
