// The archive's failure question during a commit: only 重试 and 中止, with
// the file's name; 重试 writes the entry, 中止 leaves the archive as it was.

#include "ArchivePrompter.h"
#include "KArchiver.h"
#include "MessageBoxFlags.h"
#include "ScriptedAnswerer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The ASSERT in this void helper ends only the helper on failure, not the test.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ArchivePrompter, CommitFailureOffersRetryAndAbortOnly) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("p.kpj");
    const QString source = dir.filePath("src/doc.cll");
    QDir().mkpath(dir.filePath("src"));
    {
        // This creates the archive with one entry, so the abort case has earlier bytes to compare
        // against.
        TKArchiver a;
        a.FileName = archive;
        a.OpenArchive(KAR::fmCreate);
        a.AddFromString("kept", "kept", 0x20);
    }

    // Retry must end the commit with the entry written. Abort must throw and leave the file
    // byte-for-byte unchanged.
    const struct {
        int reply;
        bool written;
    } cases[] = {{IDRETRY, true}, {IDABORT, false}};
    for (const auto &c : cases) {
        // There is a fresh answerer per case, so each round expects exactly one question. That
        // question must be the commit question and must name doc.cll.
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::Custom)
            .named(ArchivePrompter::CommitQuestion)
            .textContains("doc.cll")
            .handle([&](const Modal::Question &) {
                // Restoring the source inside the question lets a retry find the file that was
                // removed before the commit.
                writeFile(source, "the worksheet"); // back for a retry
                Modal::Answer a;
                a.result = c.reply;
                return a;
            });
        writeFile(source, "the worksheet");
        const QByteArray before = readFile(archive);
        TKArchiver a;
        a.FileName = archive;
        a.BaseDir = dir.filePath("src");
        a.Prompter = &ArchivePrompter::Instance();
        a.OpenArchive(KAR::fmOpenReadWrite);
        a.BeginUpdate();
        a.AddFiles("*.cll", KAR::AllFilesAttr, QString());
        // Removing the file after AddFiles queued it makes the commit's read fail, which raises
        // the question.
        QFile::remove(source); // gone before the commit reads it
        if (c.written) {
            EXPECT_NO_THROW(a.EndUpdate());
            QByteArray text;
            a.ExtractToString("doc.cll", text);
            EXPECT_EQ(text, QByteArray("the worksheet"));
        } else {
            EXPECT_THROW(a.EndUpdate(), EKARException);
            // The archive is closed before its bytes are compared with the snapshot taken before
            // BeginUpdate.
            a.CloseArchive();
            EXPECT_EQ(readFile(archive), before);
        }
    }
}
