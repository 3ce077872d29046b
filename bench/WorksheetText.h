#pragma once
// Worksheet-like text for the archive benchmarks: cells, formats and notes
// with Chinese texts.

#include <QByteArray>

#include <random>

inline QByteArray worksheetBytes(qint64 n, std::mt19937 &gen) {
    QByteArray b;
    b.reserve(n + 128);
    while (b.size() < n)
        b += "<cell r=\"" + QByteArray::number(gen() % 400) + "\" c=\"" + QByteArray::number(gen() % 30) +
             "\" fmt=\"" + QByteArray::number(gen() % 12) + "\">检验批质量验收记录 " +
             QByteArray::number(gen() % 100000) + "</cell>\n";
    b.truncate(n);
    return b;
}
