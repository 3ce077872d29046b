// Precompiled for every library without windows: the Qt and standard headers
// that most of their sources include. Kept small: a large header costs every
// small source more to load than it saves.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
