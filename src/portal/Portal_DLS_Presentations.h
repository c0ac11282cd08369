// The portal's training-video area, first half of its records: categories and the presentations
// placed in them, chapters with their cue points, and presenters. Texts kept per language come in
// six fields; references to other records are GUID texts, which nothing resolves.
#pragma once

#include "portal/PortalMachinery.h"

namespace gorvik {

#define GORVIK_DLS_PRESENTATIONS(X)                                                                                  \
    X(DLS_Category, PRT_Object, (String, CategoryName), (Integer, Index), (String, Kind), (String, TitleEN),         \
      (String, TitleFR), (String, TitleDE), (String, TitleJP), (String, TitleCN), (String, TitleKR),                 \
      (String, DescriptionEN), (String, DescriptionFR), (String, DescriptionDE), (String, DescriptionJP),            \
      (String, DescriptionCN), (String, DescriptionKR))                                                              \
    X(DLS_CategoryUsage, PRT_Object, (String, AutoName), (Integer, Index), (String, CategoryGUID),                   \
      (String, PresentationGUID), (String, TitleOverrideEN), (String, TitleOverrideFR), (String, TitleOverrideDE),   \
      (String, TitleOverrideJP), (String, TitleOverrideCN), (String, TitleOverrideKR))                               \
    X(DLS_Chapter, PRT_Object, (String, ChapterName), (Integer, Index), (String, TopicGUID), (String, TitleEN),      \
      (String, TitleFR), (String, TitleDE), (String, TitleJP), (String, TitleCN), (String, TitleKR),                 \
      (String, SlideShowEN), (String, SlideShowFR), (String, SlideShowDE), (String, SlideShowJP),                    \
      (String, SlideShowCN), (String, SlideShowKR), (String, VideoEN), (String, VideoFR), (String, VideoDE),         \
      (String, VideoJP), (String, VideoCN), (String, VideoKR))                                                       \
    X(DLS_Cuepoint, PRT_Object, (String, InstanceName), (String, Data), (String, Mode), (String, ChapterGUID),       \
      (Double, Time))                                                                                                \
    X(DLS_Presentation, PRT_Object, (String, PresentationName), (String, ViewerGUID), (String, TitleEN),             \
      (String, TitleFR), (String, TitleDE), (String, TitleJP), (String, TitleCN), (String, TitleKR),                 \
      (String, DescriptionEN), (String, DescriptionFR), (String, DescriptionDE), (String, DescriptionJP),            \
      (String, DescriptionCN), (String, DescriptionKR))                                                              \
    /* A presenter's titles stand CN, DE, EN, FR, JP, KR, unlike the other records of the area. */                   \
    X(DLS_Presenter, PRT_Object, (String, PresenterName), (String, TitleCN), (String, TitleDE), (String, TitleEN),   \
      (String, TitleFR), (String, TitleJP), (String, TitleKR), (String, Thumbnail_Big), (String, Thumbnail_Small))

GORVIK_DLS_PRESENTATIONS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterDLSPresentationClasses();

} // namespace gorvik
