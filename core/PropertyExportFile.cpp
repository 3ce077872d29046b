/*
 * Writes a project's property definitions and values into one INI file through an IniFileBatch,
 * and reads either section back as name=value lines. Both the reads and the batch are capped at
 * TIniFile::MaxListFileBytes.
 */
#include "PropertyExportFile.h"

#include "IniFileBatch.h"
#include "NameValueLines.h"
#include "PropertyDefinitions.h"
#include "TIniFile.h"

PropertyExportFile::PropertyExportFile(const QString &fileName) : fileName_(fileName) {}

QString PropertyExportFile::DefinitionSection() { return PropertyDefinitions::Section(); }

QString PropertyExportFile::PropertySection() { return QStringLiteral("Properties"); }

void PropertyExportFile::Write(const QStringList &definitionLines, const QStringList &propertyLines) {
    IniFileBatch batch(fileName_, TIniFile::MaxListFileBytes);
    // Each line is split at its name. Values lose CR and LF so each stays on its INI line.
    // Definitions are written before properties in the same batch, which Commit puts in place at
    // once.
    auto put = [&](const QString &section, const QStringList &lines) {
        for (const QString &line : lines) {
            const QString name = NameValueLines::NameOf(line);
            if (!IniFileBatch::CanBeKey(name))
                continue;
            QString value = NameValueLines::ValueOf(line);
            value.remove(u'\r');
            value.remove(u'\n');
            batch.Ini().WriteString(section, name, value);
        }
    };
    put(DefinitionSection(), definitionLines);
    put(PropertySection(), propertyLines);
    batch.Commit();
}

QStringList PropertyExportFile::Definitions() const {
    QStringList lines;
    TIniFile(fileName_, TIniFile::MaxListFileBytes).ReadSectionValues(DefinitionSection(), lines);
    return lines;
}

QStringList PropertyExportFile::Properties() const {
    QStringList lines;
    TIniFile(fileName_, TIniFile::MaxListFileBytes).ReadSectionValues(PropertySection(), lines);
    return lines;
}
