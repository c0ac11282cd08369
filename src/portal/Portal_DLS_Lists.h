// The portal's training-video area, gathered: a result list per record class, the area's
// class-info bundle and the topic details, a plain list of topics.
#pragma once

#include "portal/Portal_DLS_Presentations.h"
#include "portal/Portal_DLS_Topics.h"

namespace gorvik {

GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_Categories, DLS_Category)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_CategoryUsages, DLS_CategoryUsage)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_Chapters, DLS_Chapter)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_Cuepoints, DLS_Cuepoint)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_Presentations, DLS_Presentation)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_Presenters, DLS_Presenter)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_Subtitles, DLS_Subtitle)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_TopicGroups, DLS_TopicGroup)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_Topics, DLS_Topic)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_TopicUsages, DLS_TopicUsage)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_VideoPlaybacks, DLS_VideoPlayback)
GORVIK_PORTAL_RESULT_LIST(Result_GetDLS_Viewers, DLS_Viewer)

// The lists in the portal's order, neither alphabetical nor that of the records.
GORVIK_PORTAL_CLASS_INFO(DLS_ClassInfo, (List, Presentations, Presentation, DLS_Presentation),
                         (List, CategoryUsages, CategoryUsage, DLS_CategoryUsage),
                         (List, Categories, Category, DLS_Category), (List, Topics, Topic, DLS_Topic),
                         (List, Presenters, Presenter, DLS_Presenter), (List, Viewers, Viewer, DLS_Viewer),
                         (List, TopicUsages, TopicUsage, DLS_TopicUsage),
                         (List, TopicGroups, TopicGroup, DLS_TopicGroup),
                         (List, Chapters, Chapter, DLS_Chapter), (List, Cuepoints, Cuepoint, DLS_Cuepoint),
                         (List, Subtitles, Subtitle, DLS_Subtitle),
                         (List, VideoPlaybacks, VideoPlayback, DLS_VideoPlayback))

GORVIK_PORTAL_PLAIN_RESULT_LIST(DLS_TopicDetails, Topics, DLS_Topic)

// Registers the classes above.
void RegisterDLSListClasses();

} // namespace gorvik
