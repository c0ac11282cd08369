// The project area gathered: the seven lists of the class-info bundle, each reached by its own
// operations and element.
#include "PortalBundleChecks.h"
#include "PortalTestSupport.h"

#include "portal/Portal_PRJ_Lists.h"

namespace gorvik {
namespace {

class PRJListsTest : public test::PortalTest {};

using IBundle = IPRJ_ClassInfo;

TEST_F(PRJListsTest, EachListOfTheBundleIsReachedByItsOwnOperations) {
    test::CheckBundleLists<IBundle>(
        [] { return NewPortalObject<IPRJ_ClassInfo>(); },
        {
            GORVIK_TEST_BUNDLE_LIST(IBundle, Portfolios, Portfolio, PRJ_Portfolio),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Programs, Program, PRJ_Program),
            GORVIK_TEST_BUNDLE_LIST(IBundle, ReleasePrograms, ReleaseProgram, PRJ_ReleaseProgram),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Releases, Release, PRJ_Release),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Projects, Project, PRJ_Project),
            GORVIK_TEST_BUNDLE_LIST(IBundle, ProjectTasks, ProjectTask, PRJ_ProjectTask),
            GORVIK_TEST_BUNDLE_LIST(IBundle, Milestones, Milestone, PRJ_Milestone),
        });
}

} // namespace
} // namespace gorvik
