// The portal's project area, gathered: a result list per record class, the area's class-info
// bundle and the project details, a plain list of project tasks.
#pragma once

#include "portal/Portal_PRJ_Records.h"

namespace gorvik {

#define GORVIK_PRJ_LISTS(X)                                                                                          \
    X(Result_GetPRJ_Milestones, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRJ_Milestone))       \
    X(Result_GetPRJ_Portfolios, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRJ_Portfolio))       \
    X(Result_GetPRJ_Programs, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRJ_Program))           \
    X(Result_GetPRJ_ProjectTasks, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRJ_ProjectTask))   \
    X(Result_GetPRJ_Projects, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRJ_Project))           \
    X(Result_GetPRJ_ReleasePrograms, PRT_Result, (DateTime, ExecutionDate),                                          \
      (List, Records, Record, PRJ_ReleaseProgram))                                                                   \
    X(Result_GetPRJ_Releases, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRJ_Release))           \
    /* Release programs and releases come before projects, milestones last. */                                       \
    X(PRJ_ClassInfo, PRT_Result, (List, Portfolios, Portfolio, PRJ_Portfolio),                                       \
      (List, Programs, Program, PRJ_Program), (List, ReleasePrograms, ReleaseProgram, PRJ_ReleaseProgram),           \
      (List, Releases, Release, PRJ_Release), (List, Projects, Project, PRJ_Project),                                \
      (List, ProjectTasks, ProjectTask, PRJ_ProjectTask), (List, Milestones, Milestone, PRJ_Milestone))              \
    /* The tasks only: no project record and no project GUID of its own. */                                          \
    X(PRJ_ProjectDetails, PRT_Result, (NamedList, Records, Record, ProjectTasks, PRJ_ProjectTask))

GORVIK_PRJ_LISTS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterPRJListClasses();

} // namespace gorvik
