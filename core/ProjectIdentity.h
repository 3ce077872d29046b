#pragma once
// A project named for the clerk so that two projects of one name are told
// apart: 工程“name”（file）, or （还没有保存为文件） before its first save.
// The save questions and the project page's tip use it.

#include <QString>

class ProjectFile;

QString ProjectIdentity(const ProjectFile *project);
