#pragma once
// The standard record forms of the library, laid out from a compact
// description: an inspection-lot record (检验批质量验收记录) from its header
// fields and its 主控项目 / 一般项目 items, the sub-item and sub-division
// records (分项 / 分部工程质量验收记录) that the navigator's summaries fill,
// a general record with header fields, text sections and signatures, and
// hand-drawn sheets for everything else.

#include "FormGrid.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QVector>

namespace FormLayouts {

// The sheets of a template titled title (its caption after the code and
// "_") described by form ({"kind": "inspection" | "subitem" | "division" |
// "record" | "grid", ...}; "grid" takes "sheets": [...] or one sheet's keys).
// Throws std::runtime_error naming the mistake.
QVector<FormGrid> build(const QString &title, const QJsonObject &form);

// The kinds one by one.
FormGrid inspection(const QString &title, const QJsonObject &form);
FormGrid subItem(const QString &title, const QJsonObject &form);
FormGrid division(const QString &title, const QJsonObject &form);
FormGrid record(const QString &title, const QJsonObject &form);

// True when an inspection item's rule judges the values typed on its row:
// fixed limits ([lo, hi]), limits set by a design or reference value, or
// limits by grade.
bool JudgesMeasuredValues(const QJsonValue &rule);

// Rows of data lines of the summary forms: enough for one page.
constexpr int SummaryRows = 12;

} // namespace FormLayouts
