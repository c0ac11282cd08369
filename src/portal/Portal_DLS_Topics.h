// The portal's training-video area, second half of its records: subtitles, topics, topic groups
// and the placing of topics in groups, video playbacks and viewer sizes.
#pragma once

#include "portal/PortalMachinery.h"

namespace gorvik {

#define GORVIK_DLS_TOPICS(X)                                                                                         \
    X(DLS_Subtitle, PRT_Object, (String, SubtitleName), (Double, Time), (String, ChapterGUID),                       \
      (String, CaptionEN), (String, CaptionFR), (String, CaptionDE), (String, CaptionJP), (String, CaptionCN),       \
      (String, CaptionKR))                                                                                           \
    /* The play time is text, as the portal gives it. */                                                             \
    X(DLS_Topic, PRT_Object, (String, AutoName), (String, ViewerGUID), (String, PresenterGUID),                      \
      (String, Thumbnail_Big), (String, Thumbnail_Small), (String, PlayTime), (String, TitleEN),                     \
      (String, TitleFR), (String, TitleDE), (String, TitleJP), (String, TitleCN), (String, TitleKR),                 \
      (String, DescriptionEN), (String, DescriptionFR), (String, DescriptionDE), (String, DescriptionJP),            \
      (String, DescriptionCN), (String, DescriptionKR))                                                              \
    /* Index comes first here, but last in a topic usage. */                                                         \
    X(DLS_TopicGroup, PRT_Object, (Integer, Index), (String, TopicGroupName), (String, CategoryGUID),                \
      (String, TitleEN), (String, TitleFR), (String, TitleDE), (String, TitleJP), (String, TitleCN),                 \
      (String, TitleKR), (String, DescriptionEN), (String, DescriptionFR), (String, DescriptionDE),                  \
      (String, DescriptionJP), (String, DescriptionCN), (String, DescriptionKR))                                     \
    /* The override titles stand CN, DE, EN, FR, JP, KR; Index is last. */                                           \
    X(DLS_TopicUsage, PRT_Object, (String, InstanceName), (String, TitleOverrideCN), (String, TitleOverrideDE),      \
      (String, TitleOverrideEN), (String, TitleOverrideFR), (String, TitleOverrideJP), (String, TitleOverrideKR),    \
      (String, TopicGroupGUID), (String, TopicGUID), (Integer, Index))                                               \
    /* Start and stop positions are kept as given, in whatever order. */                                             \
    X(DLS_VideoPlayback, PRT_Object, (String, ChapterGUID), (String, ContactGUID), (String, SessionGUID),            \
      (String, LanguageGUID), (String, PresentationGUID), (Double, StartPosition), (Double, StopPosition),           \
      (String, Kind))                                                                                                \
    /* Sizes stand height before width. */                                                                           \
    X(DLS_Viewer, PRT_Object, (String, InstanceName), (Integer, AltDesktopHeight), (Integer, AltDesktopWidth),       \
      (Integer, AltHeight), (Integer, AltWidth), (Integer, Height), (Integer, Width))

GORVIK_DLS_TOPICS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterDLSTopicClasses();

} // namespace gorvik
