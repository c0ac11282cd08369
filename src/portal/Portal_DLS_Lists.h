// The portal's training-video area, gathered: a result list per record class, the area's
// class-info bundle and the topic details, a plain list of topics.
#pragma once

#include "portal/Portal_DLS_Presentations.h"
#include "portal/Portal_DLS_Topics.h"

namespace gorvik {

// Each entry gives a class name without its T, then its base, then its fields in table order. A
// result list adds an ExecutionDate and Records, a list of one record class, beside the Message
// and Success of the PRT_Result base. A List field gives the list's name, its item's name and the
// item class, as in (List, Records, Record, DLS_Topic). NamedList takes one more name, here
// Topics, before the class. There are twelve result lists, one for each record class of the two
// included record headers, and DLS_ClassInfo holds one list of each of those twelve classes.
// DLS_ClassInfo and DLS_TopicDetails have no ExecutionDate.
#define GORVIK_DLS_LISTS(X)                                                                                          \
    X(Result_GetDLS_Categories, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_Category))        \
    X(Result_GetDLS_CategoryUsages, PRT_Result, (DateTime, ExecutionDate),                                           \
      (List, Records, Record, DLS_CategoryUsage))                                                                    \
    X(Result_GetDLS_Chapters, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_Chapter))           \
    X(Result_GetDLS_Cuepoints, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_Cuepoint))         \
    X(Result_GetDLS_Presentations, PRT_Result, (DateTime, ExecutionDate),                                            \
      (List, Records, Record, DLS_Presentation))                                                                     \
    X(Result_GetDLS_Presenters, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_Presenter))       \
    X(Result_GetDLS_Subtitles, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_Subtitle))         \
    X(Result_GetDLS_TopicGroups, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_TopicGroup))     \
    X(Result_GetDLS_Topics, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_Topic))               \
    X(Result_GetDLS_TopicUsages, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_TopicUsage))     \
    X(Result_GetDLS_VideoPlaybacks, PRT_Result, (DateTime, ExecutionDate),                                           \
      (List, Records, Record, DLS_VideoPlayback))                                                                    \
    X(Result_GetDLS_Viewers, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, DLS_Viewer))             \
    /* The lists in the portal's order, neither alphabetical nor that of the records. */                             \
    X(DLS_ClassInfo, PRT_Result, (List, Presentations, Presentation, DLS_Presentation),                              \
      (List, CategoryUsages, CategoryUsage, DLS_CategoryUsage), (List, Categories, Category, DLS_Category),          \
      (List, Topics, Topic, DLS_Topic), (List, Presenters, Presenter, DLS_Presenter),                                \
      (List, Viewers, Viewer, DLS_Viewer), (List, TopicUsages, TopicUsage, DLS_TopicUsage),                          \
      (List, TopicGroups, TopicGroup, DLS_TopicGroup), (List, Chapters, Chapter, DLS_Chapter),                       \
      (List, Cuepoints, Cuepoint, DLS_Cuepoint), (List, Subtitles, Subtitle, DLS_Subtitle),                          \
      (List, VideoPlaybacks, VideoPlayback, DLS_VideoPlayback))                                                      \
    X(DLS_TopicDetails, PRT_Result, (NamedList, Records, Record, Topics, DLS_Topic))

// Expands the table with GORVIK_PORTAL_INTERFACE, once per entry and in order.
// Portal_DLS_Lists.cpp expands the same table with GORVIK_PORTAL_IMPLEMENTATION, so one edit to
// the table reaches both. A class is registered under its name without the T, so
// TResult_GetDLS_Topics is registered as Result_GetDLS_Topics.
GORVIK_DLS_LISTS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterDLSListClasses();

} // namespace gorvik
