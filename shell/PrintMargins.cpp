/*
 * Take keeps each side's smallest non-zero margin. Bind splits left plus right so that left
 * exceeds right by binding: 10 and 10 with binding 6 give 13 and 7.
 */
#include "PrintMargins.h"

void PrintMargins::Take(const std::array<int, 4> &margins) {
    for (int i = 0; i < 4; ++i)
        if (m_[i] == 0 || margins[i] < m_[i])
            m_[i] = margins[i];
}

void PrintMargins::Bind(int binding) {
    const int sides = m_[0] + m_[2];
    int left = (binding + sides) / 2;
    int right = sides - left;
    if (right < 0) {
        left = sides;
        right = 0;
    }
    m_[0] = left;
    m_[2] = right;
}
