/*
 * Defines and registers the training-video area's other six record classes.
 */
#include "portal/Portal_DLS_Topics.h"

namespace gorvik {

// Expands the same table that the header expands.
GORVIK_DLS_TOPICS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterDLSTopicClasses() {
    // A hand-kept copy of the table's six classes.
    RegisterPortalClasses({
        &TDLS_Subtitle::ClassInfo,
        &TDLS_Topic::ClassInfo,
        &TDLS_TopicGroup::ClassInfo,
        &TDLS_TopicUsage::ClassInfo,
        &TDLS_VideoPlayback::ClassInfo,
        &TDLS_Viewer::ClassInfo,
    });
}

} // namespace gorvik
