#pragma once
// The property export file ".prp", an INI file: section "可用类型" holds the
// property definitions (name = list name) and section "Properties" the
// property values (name = value) of the project they were exported from.

#include <QString>
#include <QStringList>

class PropertyExportFile {
public:
    explicit PropertyExportFile(const QString &fileName);

    QString FileName() const { return fileName_; }

    // Writes the definitions and the values (name=value lines) in one atomic
    // replacement; keys already in the file that are not written stay. Lines
    // whose name cannot be an INI key (empty, "=" or a leading "[" or ";")
    // are passed over. Raises EIniFileException; the file is unchanged then.
    void Write(const QStringList &definitionLines, const QStringList &propertyLines);

    // The file's name=value lines of each section, in file order.
    QStringList Definitions() const;
    QStringList Properties() const;

    static QString DefinitionSection();
    static QString PropertySection();

private:
    QString fileName_;
};
