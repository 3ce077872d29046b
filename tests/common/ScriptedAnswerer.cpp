/*
 * Builder methods fill an Expectation's optional conditions and its answer function, and expect()
 * and always() append expectations to the ordered script or to the standing rules. answer() is
 * installed through Modal::setAnswerer for the object's lifetime: it records each question, picks
 * the front script line or the first matching rule, and runs that line's answer. The destructor
 * reinstalls the previous answerer and reports script lines never used. click() lets form handlers
 * press a button by object name or text.
 */
#include "ScriptedAnswerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }

} // namespace

// --- Expectation ------------------------------------------------------------

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::caption(const QString &caption) {
    caption_ = caption;
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::text(const QString &text) {
    text_ = text;
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::textContains(const QString &part) {
    textPart_ = part;
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::buttons(unsigned buttons) {
    buttons_ = buttons;
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::icon(int icon) {
    icon_ = icon;
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::named(const QString &name) {
    name_ = name;
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::times(int count) {
    remaining_ = count;
    return *this;
}

// The answer is marked accepted with the given result code. The reply forms below instead fix the
// result at 1 and carry text, files, a colour or a font.
ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::reply(int result) {
    answer_ = [result](const Modal::Question &) {
        Modal::Answer a;
        a.result = result;
        a.accepted = true;
        return a;
    };
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::replyText(const QString &text) {
    answer_ = [text](const Modal::Question &) {
        Modal::Answer a;
        a.accepted = true;
        a.result = 1;
        a.text = text;
        return a;
    };
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::replyFile(const QString &file) {
    return replyFiles({file});
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::replyFiles(const QStringList &files) {
    answer_ = [files](const Modal::Question &) {
        Modal::Answer a;
        a.accepted = true;
        a.result = 1;
        a.files = files;
        return a;
    };
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::replyColor(const QColor &color) {
    answer_ = [color](const Modal::Question &) {
        Modal::Answer a;
        a.accepted = true;
        a.result = 1;
        a.color = color;
        return a;
    };
    return *this;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::replyFont(const QFont &font) {
    answer_ = [font](const Modal::Question &) {
        Modal::Answer a;
        a.accepted = true;
        a.result = 1;
        a.font = font;
        return a;
    };
    return *this;
}

// The answer is whatever Modal::cancelled gives for the question, so it follows the modal layer's
// idea of a cancelled question of that kind.
ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::cancel() {
    answer_ = [](const Modal::Question &q) { return Modal::cancelled(q); };
    return *this;
}

// When the question carries no dialog, fill is never called and the result is 0. Otherwise the
// handler's return value becomes the result, and the answer is marked accepted either way.
ScriptedAnswerer::Expectation &ScriptedAnswerer::Expectation::withForm(std::function<int(QDialog *)> fill) {
    answer_ = [fill](const Modal::Question &q) {
        Modal::Answer a;
        a.result = q.dialog ? fill(q.dialog) : 0;
        a.accepted = true;
        return a;
    };
    return *this;
}

ScriptedAnswerer::Expectation &
ScriptedAnswerer::Expectation::handle(std::function<Modal::Answer(const Modal::Question &)> answer) {
    answer_ = std::move(answer);
    return *this;
}

// Every condition that was set must hold, and the kind must be one of kinds_, which holds two
// entries for an expectMessage line. A form name matches either the class name or the object name.
bool ScriptedAnswerer::Expectation::matches(const Modal::Question &q) const {
    if (std::find(kinds_.begin(), kinds_.end(), q.kind) == kinds_.end())
        return false;
    if (caption_ && *caption_ != q.caption)
        return false;
    if (text_ && *text_ != q.text)
        return false;
    if (textPart_ && !q.text.contains(*textPart_))
        return false;
    if (buttons_ && *buttons_ != q.buttons)
        return false;
    if (icon_ && *icon_ != q.icon)
        return false;
    if (name_ && *name_ != q.name)
        return false;
    if (form_ && *form_ != q.className && *form_ != q.objectName)
        return false;
    return true;
}

// An expectation whose answer function was never set answers as cancelled.
Modal::Answer ScriptedAnswerer::Expectation::answer(const Modal::Question &q) const {
    return answer_ ? answer_(q) : Modal::cancelled(q);
}

// Builds the text used in failure messages. For example, an expectMessage line with text "x" reads
// as both kind names joined by " or ", followed by text="x". Buttons print in hexadecimal, so 3
// shows as buttons=0x3.
QString ScriptedAnswerer::Expectation::describe() const {
    QStringList kinds;
    for (Modal::Kind k : kinds_)
        kinds << Modal::kindName(k);
    QString s = kinds.join(QStringLiteral(" or "));
    if (form_)
        s += QStringLiteral(" %1").arg(*form_);
    if (name_)
        s += QStringLiteral(" \"%1\"").arg(*name_);
    if (caption_)
        s += QStringLiteral(" caption=\"%1\"").arg(*caption_);
    if (text_)
        s += QStringLiteral(" text=\"%1\"").arg(*text_);
    if (textPart_)
        s += QStringLiteral(" text containing \"%1\"").arg(*textPart_);
    if (icon_)
        s += QStringLiteral(" icon=%1").arg(*icon_);
    if (buttons_)
        s += QStringLiteral(" buttons=0x%1").arg(*buttons_, 0, 16);
    return s;
}

// --- ScriptedAnswerer -------------------------------------------------------

ScriptedAnswerer::ScriptedAnswerer() {
    // The lambda captures this, so the object must stay where it is; copying is deleted, and the
    // destructor uninstalls the lambda.
    previous_ = Modal::setAnswerer([this](const Modal::Question &q) { return answer(q); });
}

ScriptedAnswerer::~ScriptedAnswerer() {
    Modal::setAnswerer(previous_);
    // Lines left in the script here were never matched; each is reported as its own test failure
    // after the previous answerer is back.
    for (const auto &e : script_)
        ADD_FAILURE() << "Expected modal question never came: " << utf8(e->describe());
}

// Each expectation lives behind a shared_ptr, so the returned reference stays valid when later
// lines grow the vector.
ScriptedAnswerer::Expectation &ScriptedAnswerer::expect(Modal::Kind kind) {
    script_.push_back(std::make_shared<Expectation>());
    script_.back()->kinds_ = {kind};
    return *script_.back();
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::expectMessageBox(const QString &text) {
    return expect(Modal::Kind::SystemMessageBox).text(text);
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::expectMessageDialog(const QString &text) {
    return expect(Modal::Kind::MessageDialog).text(text);
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::expectMessage(const QString &text) {
    Expectation &e = expect(Modal::Kind::SystemMessageBox).text(text);
    // The second kind lets this line match either kind of message box under the same text
    // condition.
    e.kinds_.push_back(Modal::Kind::MessageDialog);
    return e;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::expectInputQuery(const QString &caption) {
    return expect(Modal::Kind::InputQuery).caption(caption);
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::expectOpenFile() { return expect(Modal::Kind::OpenFile); }

ScriptedAnswerer::Expectation &ScriptedAnswerer::expectSaveFile() { return expect(Modal::Kind::SaveFile); }

ScriptedAnswerer::Expectation &ScriptedAnswerer::expectFolder() { return expect(Modal::Kind::Folder); }

ScriptedAnswerer::Expectation &ScriptedAnswerer::expectForm(const QString &formName) {
    Expectation &e = expect(Modal::Kind::Form);
    e.form_ = formName;
    return e;
}

ScriptedAnswerer::Expectation &ScriptedAnswerer::always(Modal::Kind kind) {
    rules_.push_back(std::make_shared<Expectation>());
    rules_.back()->kinds_ = {kind};
    // answer() never counts rules down or removes them, so a rule answers every matching question
    // for the answerer's lifetime.
    rules_.back()->remaining_ = -1;
    return *rules_.back();
}

Modal::Answer ScriptedAnswerer::answer(const Modal::Question &q) {
    // The question is copied into a Recorded before any matching, so questions() also lists
    // questions that failed the test.
    Recorded r{q.kind,   q.caption,    q.text,      q.detail, q.value, q.filter, q.defaultSuffix,
               q.objectName, q.className, q.name, q.icon, q.buttons, q.defaultButton};
    asked_.append(r);
    std::shared_ptr<Expectation> chosen;
    // Only the front line of the script is tried, so lines match strictly in order. A question
    // that misses it falls through to the rules even when a later script line would match.
    if (!script_.empty() && script_.front()->matches(q)) {
        chosen = script_.front();
        // A line set with times(3) answers three questions and is erased when its count reaches 0;
        // a count of 0 or less is erased after one use. Erasing happens before the answer runs, so
        // questions raised while a form is handled meet the next line, and chosen keeps the erased
        // expectation alive meanwhile.
        if (--chosen->remaining_ <= 0)
            script_.erase(script_.begin());
    } else {
        for (const auto &rule : rules_)
            if (rule->matches(q)) {
                chosen = rule;
                break;
            }
    }
    if (!chosen) {
        // The message names the question and either the next expected line or the fact that the
        // script is empty, so a misordered script shows both sides.
        ADD_FAILURE() << "Unexpected modal question: " << utf8(Modal::describe(q))
                      << (script_.empty() ? std::string(" (script is empty)")
                                          : " (next expected: " + utf8(script_.front()->describe()) + ")");
        return Modal::cancelled(q);
    }
    return chosen->answer(q);
}

bool ScriptedAnswerer::click(QWidget *root, const QString &name) {
    if (!root)
        return false;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        // Ampersands are stripped on both sides, so "&OK" and "OK" compare equal. Only the first
        // matching button in findChildren order is clicked.
        if (b->objectName() == name || QString(b->text()).remove(u'&') == QString(name).remove(u'&')) {
            b->click();
            return true;
        }
    }
    return false;
}
