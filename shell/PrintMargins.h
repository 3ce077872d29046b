#pragma once
// The margins of a combined print job: each side takes the smallest margin
// of the workbooks gathered (a 0 counting as not yet set), and the binding
// width is then shared between the left and right sides. Indexes are the
// spreadsheet control's: 0 left, 1 top, 2 right, 3 bottom.

#include <array>

class PrintMargins {
public:
    // Takes the margins of one more workbook.
    void Take(const std::array<int, 4> &margins);
    // Shares the binding width between left and right (binding line on):
    // left = (binding + left + right) / 2 and right the rest, or all on the
    // left when the rest would be negative.
    void Bind(int binding);

    int left() const { return m_[0]; }
    int top() const { return m_[1]; }
    int right() const { return m_[2]; }
    int bottom() const { return m_[3]; }

private:
    std::array<int, 4> m_{0, 0, 0, 0};
};
