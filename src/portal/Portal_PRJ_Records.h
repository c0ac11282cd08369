// The portal's project area, its records: portfolios, programs, projects and their tasks,
// milestones, release programs and releases. They refer to one another only through GUID texts,
// which nothing resolves.
#pragma once

#include "portal/PortalMachinery.h"

namespace gorvik {

#define GORVIK_PRJ_RECORDS(X)                                                                                        \
    X(PRJ_Milestone, PRT_Object, (String, MilestoneName), (String, ProjectGUID), (String, Deliverables),             \
      (DateTime, TargetDate))                                                                                        \
    X(PRJ_Portfolio, PRT_Object, (String, PortfolioName))                                                            \
    X(PRJ_Program, PRT_Object, (String, ProgramName), (String, PortfolioGUID))                                       \
    /* Priority, the remaining days and the duration are numbers kept as set, never computed from the dates; */      \
    /* stage and status are text. */                                                                                 \
    X(PRJ_Project, PRT_Object, (String, ProjectName), (String, AccountGUID), (String, Background),                   \
      (String, ContactGUID), (String, FeatureGUID), (String, InitiativeGUID), (String, Objectives),                  \
      (String, OpportunityGUID), (String, PartnershipGUID), (Double, Priority), (String, ProgramGUID),               \
      (String, ProjectNumber), (String, ReleaseGUID), (Double, Days_Remaining), (Double, Project_Duration),          \
      (DateTime, Project_End_Date), (String, Project_Stage), (DateTime, Project_Start_Date),                         \
      (String, Project_Status), (String, Status_Description))                                                        \
    /* Release is the release's name as text, independent of any project's ReleaseGUID. */                           \
    X(PRJ_ProjectTask, PRT_Object, (String, ProjectTaskName), (String, CampaignGUID), (String, Description),         \
      (DateTime, ExpectedCompletionDate), (String, ParentTaskGUID), (Double, Progress),                              \
      (String, Release_Note_Scope), (String, Release_Notes_Area), (String, Release_Notes), (String, Release),        \
      (String, ProjectGUID), (DateTime, StartDate), (String, TaskStatus), (String, TaskID))                          \
    X(PRJ_Release, PRT_Object, (String, ReleaseName), (DateTime, PlannedReleaseDate),                                \
      (String, ReleaseProgramGUID))                                                                                  \
    X(PRJ_ReleaseProgram, PRT_Object, (String, ReleaseProgramName))

GORVIK_PRJ_RECORDS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterPRJRecordClasses();

} // namespace gorvik
