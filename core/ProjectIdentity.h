#pragma once
// A project named for the clerk so that two projects of one name are told
// apart: 工程“name”（file）, or （还没有保存为文件） before its first save,
// where open projects of one name not yet saved carry the order they were
// made in: 工程“滨江花园（2）”（还没有保存为文件）. The page's caption and tip,
// the save questions and every message about the project use it.

#include <QString>

class ProjectFile;

// The project's name as its page shows it: "工程名称" with "（n）" when the
// project, not yet saved as a file, is the n-th (n >= 2) open project of
// that name; empty without a name.
QString ProjectShownName(const ProjectFile *project);
// Counts a project not yet saved as a file among the open ones of its name:
// it keeps its place while no other project of the name holds it, else it
// comes after the last of them. A saved or nameless project is not counted.
void CountAmongNamesakes(ProjectFile *project);
// The shown name, else the file's name without its folder and extension,
// else the page's caption: short enough for the status bar.
QString ProjectShortName(const ProjectFile *project);
// 工程“short name”（file or 还没有保存为文件）.
QString ProjectIdentity(const ProjectFile *project);
