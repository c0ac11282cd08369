/*
 * Defines and registers the training-video area's result lists, its class-info bundle and its
 * topic details.
 */
#include "portal/Portal_DLS_Lists.h"

namespace gorvik {

// Expands the same table as the header, so every class declared there gets its definitions here.
GORVIK_DLS_LISTS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterDLSListClasses() {
    // Kept by hand, so a class added to GORVIK_DLS_LISTS also needs a line here.
    RegisterPortalClasses({
        &TResult_GetDLS_Categories::ClassInfo,
        &TResult_GetDLS_CategoryUsages::ClassInfo,
        &TResult_GetDLS_Chapters::ClassInfo,
        &TResult_GetDLS_Cuepoints::ClassInfo,
        &TResult_GetDLS_Presentations::ClassInfo,
        &TResult_GetDLS_Presenters::ClassInfo,
        &TResult_GetDLS_Subtitles::ClassInfo,
        &TResult_GetDLS_TopicGroups::ClassInfo,
        &TResult_GetDLS_Topics::ClassInfo,
        &TResult_GetDLS_TopicUsages::ClassInfo,
        &TResult_GetDLS_VideoPlaybacks::ClassInfo,
        &TResult_GetDLS_Viewers::ClassInfo,
        &TDLS_ClassInfo::ClassInfo,
        &TDLS_TopicDetails::ClassInfo,
    });
}

} // namespace gorvik
