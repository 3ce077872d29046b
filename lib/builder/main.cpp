// libbuild: writes the shipped template library from its sources.
//
//   libbuild <data folder> <output folder>
//
// The output folder receives lib/ and img/ (the folder beside the
// program's executable). Exit status 0 on success; 1 with a message on
// standard error otherwise, leaving any earlier library in place.

#include "DocumentPassword.h"
#include "LibraryBuilder.h"
#include "LibrarySource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <exception>

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: libbuild <data folder> <output folder>\n";
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const LibrarySource source = LibrarySource::load(args[1]);
        LibraryBuilder builder(source, GetDocumentPassword());
        builder.build(args[2]);
        const LibraryBuilder::Counts &n = builder.counts();
        QTextStream(stdout) << "template library: " << n.templates << " templates in " << n.folders
                            << " folders, " << n.sheetSamples << " sample sheets, " << n.cellSamples
                            << " cell samples, " << n.remarks << " remarks, " << n.tips << " tips, " << n.docs
                            << " reference texts (" << timer.elapsed() << " ms)\n";
        return 0;
    } catch (const std::exception &e) {
        err << "libbuild: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
