// The portal's project area, gathered: a result list per record class, the area's class-info
// bundle and the project details, a plain list of project tasks.
#pragma once

#include "portal/Portal_PRJ_Records.h"

namespace gorvik {

GORVIK_PORTAL_RESULT_LIST(Result_GetPRJ_Milestones, PRJ_Milestone)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRJ_Portfolios, PRJ_Portfolio)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRJ_Programs, PRJ_Program)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRJ_ProjectTasks, PRJ_ProjectTask)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRJ_Projects, PRJ_Project)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRJ_ReleasePrograms, PRJ_ReleaseProgram)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRJ_Releases, PRJ_Release)

// Release programs and releases come before projects, milestones last.
GORVIK_PORTAL_CLASS_INFO(PRJ_ClassInfo, (List, Portfolios, Portfolio, PRJ_Portfolio),
                         (List, Programs, Program, PRJ_Program),
                         (List, ReleasePrograms, ReleaseProgram, PRJ_ReleaseProgram),
                         (List, Releases, Release, PRJ_Release), (List, Projects, Project, PRJ_Project),
                         (List, ProjectTasks, ProjectTask, PRJ_ProjectTask),
                         (List, Milestones, Milestone, PRJ_Milestone))

// The tasks only: no project record and no project GUID of its own.
GORVIK_PORTAL_PLAIN_RESULT_LIST(PRJ_ProjectDetails, ProjectTasks, PRJ_ProjectTask)

// Registers the classes above.
void RegisterPRJListClasses();

} // namespace gorvik
