#pragma once
// The project's quality evaluation as the worksheet window starts it: after
// a worksheet under one of the evaluation templates was saved, and when a
// score sheet is opened. The evaluation recomputes the project's score
// properties; until one is installed, running it does nothing.

#include <functional>

class ProjectFile;

namespace EvaluationHook {

using Function = std::function<void(ProjectFile *)>;

// Installs the evaluation (an empty function: none) and returns the one
// installed before.
Function Set(Function evaluation);
// Runs the installed evaluation on project; nothing for none.
void Run(ProjectFile *project);

// Template keys whose worksheets feed the scores, and the key of the score
// sheet's template.
bool IsEvaluationTemplate(double pt);
constexpr double ScoreSheetTemplate = 3209.0;

} // namespace EvaluationHook
