// The host executable's flat exports, each named once here. The plug-in binds every name in the
// order given; an export with a signature is one the plug-in calls (or the setter paired with a
// getter it calls): the host stand-in defines and exports exactly those, the linker's export list
// of the host is written from them, and test hosts declare their exports through them.
//
// Each list takes two macros: NAMED(Name), an export the plug-in binds but never calls, and
// TYPED(Name, Signature), an export whose signature is the function pointer type `Signature` of
// namespace gorvik (RT_ClientAPI.h, RT_VFSAPI.h).
#pragma once

// The 106 entries of the ClientAPI table: the client interface, the 98 preference and setting
// entries, the start-up and shut-down entries and the synchronisation entries.
#define GORVIK_CLIENTAPI_TABLE(NAMED, TYPED)                                                                 \
    /* Client interface */                                                                                   \
    TYPED(ClientAPI_GetClientInterface, TClientAPI_GetClientInterface)                                       \
    /* Host preferences, getter and setter pairs unless stated */                                            \
    NAMED(ClientAPI_GetPrefAnimatedPanels)                                                                   \
    NAMED(ClientAPI_SetPrefAnimatedPanels)                                                                   \
    NAMED(ClientAPI_GetPrefSaveToolsLayout)                                                                  \
    NAMED(ClientAPI_SetPrefSaveToolsLayout)                                                                  \
    NAMED(ClientAPI_GetPrefAutoTransparency)                                                                 \
    NAMED(ClientAPI_SetPrefAutoTransparency)                                                                 \
    NAMED(ClientAPI_GetPrefDynamicAutoTransparency)                                                          \
    NAMED(ClientAPI_SetPrefDynamicAutoTransparency)                                                          \
    NAMED(ClientAPI_GetPrefSuppressStartupScreen)                                                            \
    NAMED(ClientAPI_SetPrefSuppressStartupScreen)                                                            \
    NAMED(ClientAPI_GetPrefTransparencyHighest)                                                              \
    NAMED(ClientAPI_SetPrefTransparencyHighest)                                                              \
    NAMED(ClientAPI_GetPrefTransparencyLowest)                                                               \
    NAMED(ClientAPI_SetPrefTransparencyLowest)                                                               \
    NAMED(ClientAPI_GetPrefTransparencyForce)                                                                \
    NAMED(ClientAPI_SetPrefTransparencyForce)                                                                \
    NAMED(ClientAPI_GetPrefPathInTitleBar)                                                                   \
    NAMED(ClientAPI_SetPrefPathInTitleBar)                                                                   \
    NAMED(ClientAPI_GetPrefUseShadow)                                                                        \
    NAMED(ClientAPI_SetPrefUseShadow)                                                                        \
    TYPED(ClientAPI_GetPrefUseLuna, TClientAPI_GetBoolean)                                                   \
    TYPED(ClientAPI_SetPrefUseLuna, TClientAPI_SetBoolean)                                                   \
    TYPED(ClientAPI_GetPrefHideFloatingPanels, TClientAPI_GetBoolean)                                        \
    TYPED(ClientAPI_SetPrefHideFloatingPanels, TClientAPI_SetBoolean)                                        \
    NAMED(ClientAPI_GetPrefPopupDelay)                                                                       \
    NAMED(ClientAPI_SetPrefPopupDelay)                                                                       \
    NAMED(ClientAPI_GetPrefAnimationSpeed)                                                                   \
    NAMED(ClientAPI_SetPrefAnimationSpeed)                                                                   \
    NAMED(ClientAPI_GetPrefHideDelay)                                                                        \
    NAMED(ClientAPI_SetPrefHideDelay)                                                                        \
    NAMED(ClientAPI_GetPrefRestoreOpenDocuments)                                                             \
    NAMED(ClientAPI_SetPrefRestoreOpenDocuments)                                                             \
    NAMED(ClientAPI_GetPrefNoRestoreKindCount)                                                               \
    NAMED(ClientAPI_GetPrefNoRestoreKind)                                                                    \
    NAMED(ClientAPI_SetPrefNoRestoreKindClear)                                                               \
    NAMED(ClientAPI_SetPrefNoRestoreKindAdd)                                                                 \
    NAMED(ClientAPI_GetPrefEnableDocumentInsight)                                                            \
    NAMED(ClientAPI_SetPrefEnableDocumentInsight)                                                            \
    NAMED(ClientAPI_GetPrefEnableProjectInsight)                                                             \
    NAMED(ClientAPI_SetPrefEnableProjectInsight)                                                             \
    NAMED(ClientAPI_GetPrefEnableConnectivityInsight)                                                        \
    NAMED(ClientAPI_SetPrefEnableConnectivityInsight)                                                        \
    NAMED(ClientAPI_GetPrefConnectivityInsightHoverDelay)                                                    \
    NAMED(ClientAPI_SetPrefConnectivityInsightHoverDelay)                                                    \
    NAMED(ClientAPI_GetPrefConnectivityInsightHoverTree)                                                     \
    NAMED(ClientAPI_SetPrefConnectivityInsightHoverTree)                                                     \
    NAMED(ClientAPI_GetPrefConnectivityInsightHoverPreview)                                                  \
    NAMED(ClientAPI_SetPrefConnectivityInsightHoverPreview)                                                  \
    NAMED(ClientAPI_GetPrefConnectivityInsightHoverTextHint)                                                 \
    NAMED(ClientAPI_SetPrefConnectivityInsightHoverTextHint)                                                 \
    NAMED(ClientAPI_GetPrefConnectivityInsightClickTree)                                                     \
    NAMED(ClientAPI_SetPrefConnectivityInsightClickTree)                                                     \
    NAMED(ClientAPI_GetPrefConnectivityInsightClickPreview)                                                  \
    NAMED(ClientAPI_SetPrefConnectivityInsightClickPreview)                                                  \
    NAMED(ClientAPI_GetPrefConnectivityInsightClickTextHint)                                                 \
    NAMED(ClientAPI_SetPrefConnectivityInsightClickTextHint)                                                 \
    NAMED(ClientAPI_GetPrefOpenTasksIfNothingOpen)                                                           \
    NAMED(ClientAPI_SetPrefOpenTasksIfNothingOpen)                                                           \
    NAMED(ClientAPI_GetPrefHideBinderViewTabs)                                                               \
    NAMED(ClientAPI_SetPrefHideBinderViewTabs)                                                               \
    NAMED(ClientAPI_GetPrefRememberFormForDocKind)                                                           \
    NAMED(ClientAPI_SetPrefRememberFormForDocKind)                                                           \
    /* Other host settings, each a get/set pair */                                                           \
    NAMED(ClientAPI_GetAutoShowComponentSymbols)                                                             \
    NAMED(ClientAPI_SetAutoShowComponentSymbols)                                                             \
    TYPED(ClientAPI_GetUseExternalWebBrowser, TClientAPI_GetBoolean)                                         \
    TYPED(ClientAPI_SetUseExternalWebBrowser, TClientAPI_SetBoolean)                                         \
    NAMED(ClientAPI_GetCurrentOutputGenerator)                                                               \
    NAMED(ClientAPI_SetCurrentOutputGenerator)                                                               \
    NAMED(ClientAPI_GetBuiltInNavigationBar)                                                                 \
    NAMED(ClientAPI_SetBuiltInNavigationBar)                                                                 \
    NAMED(ClientAPI_GetAlwaysShowNavBarInTasks)                                                              \
    NAMED(ClientAPI_SetAlwaysShowNavBarInTasks)                                                              \
    NAMED(ClientAPI_GetFavoritesThumbnailSize)                                                               \
    NAMED(ClientAPI_SetFavoritesThumbnailSize)                                                               \
    NAMED(ClientAPI_GetGroupingInDocumentsBar)                                                               \
    NAMED(ClientAPI_SetGroupingInDocumentsBar)                                                               \
    NAMED(ClientAPI_GetEqualButtonsInDocumentsBar)                                                           \
    NAMED(ClientAPI_SetEqualButtonsInDocumentsBar)                                                           \
    NAMED(ClientAPI_GetAutoHideDocumentsBar)                                                                 \
    NAMED(ClientAPI_SetAutoHideDocumentsBar)                                                                 \
    NAMED(ClientAPI_GetMultilineDocumentsBar)                                                                \
    NAMED(ClientAPI_SetMultilineDocumentsBar)                                                                \
    NAMED(ClientAPI_GetMiddleClickClosesDocumentTab)                                                         \
    NAMED(ClientAPI_SetMiddleClickClosesDocumentTab)                                                         \
    TYPED(ClientAPI_GetIntegratedHelpSystem, TClientAPI_GetBoolean)                                          \
    TYPED(ClientAPI_SetIntegratedHelpSystem, TClientAPI_SetBoolean)                                          \
    TYPED(ClientAPI_GetUseSystemLocaleLanguage, TClientAPI_GetBoolean)                                       \
    TYPED(ClientAPI_SetUseSystemLocaleLanguage, TClientAPI_SetBoolean)                                       \
    TYPED(ClientAPI_GetUseLocalizedDialogs, TClientAPI_GetBoolean)                                           \
    TYPED(ClientAPI_SetUseLocalizedDialogs, TClientAPI_SetBoolean)                                           \
    NAMED(ClientAPI_GetUseLocalizedResources)                                                                \
    NAMED(ClientAPI_SetUseLocalizedResources)                                                                \
    NAMED(ClientAPI_GetVSStyleCtrlTab)                                                                       \
    NAMED(ClientAPI_SetVSStyleCtrlTab)                                                                       \
    NAMED(ClientAPI_GetActivateLastActiveOnClose)                                                            \
    NAMED(ClientAPI_SetActivateLastActiveOnClose)                                                            \
    NAMED(ClientAPI_GetReloadDocumentsModifiedOutside)                                                       \
    NAMED(ClientAPI_SetReloadDocumentsModifiedOutside)                                                       \
    /* Start-up screen and shut-down */                                                                      \
    NAMED(ClientAPI_ShowProductStartup)                                                                      \
    NAMED(ClientAPI_HideProductStartup)                                                                      \
    TYPED(ClientAPI_AddStartupMessage, TClientAPI_AddStartupMessage)                                         \
    NAMED(ClientAPI_AddShutdownMessage)                                                                      \
    /* Synchronisation with the host's main thread */                                                        \
    NAMED(ClientAPI_Synchronize)                                                                             \
    NAMED(ClientAPI_CheckSynchronize)                                                                        \
    TYPED(ClientAPI_RemoveSynchronize, TClientAPI_RemoveSynchronize)

// The 29 ClientAPI entries held one by one.
#define GORVIK_CLIENTAPI_SINGLES(NAMED, TYPED)                                                               \
    /* File helpers */                                                                                       \
    NAMED(ClientAPI_ConvertFileNameToWildCard)                                                               \
    NAMED(ClientAPI_EraseFile)                                                                               \
    NAMED(ClientAPI_ExistSpecific)                                                                           \
    NAMED(ClientAPI_ExtractFileDirFromPath)                                                                  \
    NAMED(ClientAPI_ExtractFileExtFromPath)                                                                  \
    NAMED(ClientAPI_ExtractFileNameFromPath)                                                                 \
    NAMED(ClientAPI_ExtractWholeFileNameFromPath)                                                            \
    NAMED(ClientAPI_FilePathInShort)                                                                         \
    NAMED(ClientAPI_GetPCharFromFile)                                                                        \
    NAMED(ClientAPI_ForceFileNameExtension)                                                                  \
    NAMED(ClientAPI_GetFileSize)                                                                             \
    NAMED(ClientAPI_IsFileReadOnly)                                                                          \
    NAMED(ClientAPI_MakeNewBackUp)                                                                           \
    NAMED(ClientAPI_RemoveModuleFromMemory)                                                                  \
    NAMED(ClientAPI_SameFileName)                                                                            \
    NAMED(ClientAPI_SetFileFromPChar)                                                                        \
    NAMED(ClientAPI_ConvertFileNameToExeFileName)                                                            \
    /* Special folders */                                                                                    \
    NAMED(ClientAPI_SpecialFolder_VeltraneLocalApplicationData)                                              \
    NAMED(ClientAPI_SpecialFolder_VeltraneAllUserApplicationData)                                            \
    TYPED(ClientAPI_SpecialFolder_VeltraneApplicationData, TClientAPI_SpecialFolder)                         \
    /* Services */                                                                                           \
    TYPED(ClientAPI_GetHelpFileAndTopic, TClientAPI_GetHelpFileAndTopic)                                     \
    TYPED(ClientAPI_GetTranslationManager, TClientAPI_GetTranslationManager)                                 \
    NAMED(ClientAPI_GetOptionsManager)                                                                       \
    TYPED(ClientAPI_UpdateFont, TClientAPI_UpdateFont)                                                       \
    /* Error information */                                                                                  \
    TYPED(ClientAPI_SetErrorInfo, TClientAPI_SetErrorInfo)                                                   \
    TYPED(ClientAPI_ClearErrorInfo, TClientAPI_ClearErrorInfo)                                               \
    TYPED(ClientAPI_HandleException, TClientAPI_HandleException)                                             \
    /* Updates */                                                                                            \
    NAMED(ClientAPI_QueryUpdatesInfo)                                                                        \
    NAMED(ClientAPI_SetUpdatesInfo)

// The busy cursor's two entries, bound apart from the rest.
#define GORVIK_CLIENTAPI_CURSOR(NAMED, TYPED)                                                                \
    TYPED(ClientAPI_BeginCursor, TClientAPI_BeginCursor)                                                     \
    TYPED(ClientAPI_EndCursor, TClientAPI_EndCursor)

// The 79 entries of the VFSAPI binding, in their fixed order.
#define GORVIK_VFSAPI_ENTRIES(NAMED, TYPED)                                                                  \
    /* Virtual drives */                                                                                     \
    NAMED(VFSAPI_VFS_MapVirtualDrive)                                                                        \
    NAMED(VFSAPI_VFS_UnMapVirtualDrive)                                                                      \
    NAMED(VFSAPI_VFS_RenameVirtualDrive)                                                                     \
    NAMED(VFSAPI_VFS_GetMappedDriveCount)                                                                    \
    NAMED(VFSAPI_VFS_GetMappedDriveName)                                                                     \
    NAMED(VFSAPI_VFS_CreateStorageDevice)                                                                    \
    /* VFS file variables and block input/output */                                                          \
    NAMED(VFSAPI_VFSAssign)                                                                                  \
    NAMED(VFSAPI_VFSAssignFile)                                                                              \
    NAMED(VFSAPI_VFSCloseFile)                                                                               \
    NAMED(VFSAPI_VFS_Reset)                                                                                  \
    NAMED(VFSAPI_VFS_Rewrite)                                                                                \
    NAMED(VFSAPI_VFS_Truncate)                                                                               \
    NAMED(VFSAPI_VFS_Seek)                                                                                   \
    NAMED(VFSAPI_VFSBlockRead)                                                                               \
    NAMED(VFSAPI_VFSBlockWrite)                                                                              \
    NAMED(VFSAPI_VFS_EOF)                                                                                    \
    NAMED(VFSAPI_VFS_FilePos)                                                                                \
    NAMED(VFSAPI_VFS_FileSize)                                                                               \
    NAMED(VFSAPI_VFS_IOResult)                                                                               \
    /* VFS files and folders */                                                                              \
    NAMED(VFSAPI_VFS_CreateDir)                                                                              \
    NAMED(VFSAPI_VFSCreateFile)                                                                              \
    NAMED(VFSAPI_VFS_DeleteDir)                                                                              \
    NAMED(VFSAPI_VFS_DeleteFile)                                                                             \
    NAMED(VFSAPI_VFS_RenameFile)                                                                             \
    NAMED(VFSAPI_CopyFileToVFSFile)                                                                          \
    NAMED(VFSAPI_CopyVFSFileToFile)                                                                          \
    NAMED(VFSAPI_VFS_ExportToFile)                                                                           \
    NAMED(VFSAPI_VFS_ImportFile)                                                                             \
    NAMED(VFSAPI_VFS_ChangeFileName)                                                                         \
    NAMED(VFSAPI_VFS_MakeShortCut)                                                                           \
    NAMED(VFSAPI_VFS_CopyFile)                                                                               \
    NAMED(VFSAPI_VFS_CopyLink)                                                                               \
    NAMED(VFSAPI_VFS_MoveFile)                                                                               \
    NAMED(VFSAPI_VFS_MakePath)                                                                               \
    NAMED(VFSAPI_VFS_DirectoryExists)                                                                        \
    NAMED(VFSAPI_VFS_IsValidPath)                                                                            \
    TYPED(VFSAPI_VFS_FileExists, TVFSAPI_FileExists)                                                         \
    NAMED(VFSAPI_VFS_IsVFSFileName)                                                                          \
    NAMED(VFSAPI_VFS_IsNullAddress)                                                                          \
    NAMED(VFSAPI_VFS_FileSizeByName)                                                                         \
    NAMED(VFSAPI_VFS_RestoreFromRecycleBin)                                                                  \
    NAMED(VFSAPI_VFS_ExportToFileEx)                                                                         \
    NAMED(VFSAPI_VFS_ImportFileEx)                                                                           \
    NAMED(VFSAPI_VFS_CopyFileEx)                                                                             \
    NAMED(VFSAPI_VFS_CopyLinkEx)                                                                             \
    NAMED(VFSAPI_VFS_MoveFileEx)                                                                             \
    NAMED(VFSAPI_VFS_GetShortcutInfo)                                                                        \
    NAMED(VFSAPI_VFS_UpdateShortCut)                                                                         \
    NAMED(VFSAPI_VFS_ResolveShortCut)                                                                        \
    /* VFS paths */                                                                                          \
    NAMED(VFSAPI_VFS_GetExternalPathForDrive)                                                                \
    NAMED(VFSAPI_VFS_GetExternalPathForFile)                                                                 \
    NAMED(VFSAPI_VFS_GetFullPathForFile)                                                                     \
    NAMED(VFSAPI_VFS_GetFullPathDisplay)                                                                     \
    TYPED(VFSAPI_VFS_ExpandRelativePath, TVFSAPI_ExpandRelativePath)                                         \
    NAMED(VFSAPI_VFS_ExtractFileDir)                                                                         \
    NAMED(VFSAPI_VFS_ExtractFilePath)                                                                        \
    NAMED(VFSAPI_VFS_ExtractFileDrive)                                                                       \
    NAMED(VFSAPI_VFS_ExtractFileOffset)                                                                      \
    NAMED(VFSAPI_VFS_ExtractFileExt)                                                                         \
    NAMED(VFSAPI_VFS_ExtractFileName)                                                                        \
    NAMED(VFSAPI_VFS_ExtractRelativePath)                                                                    \
    NAMED(VFSAPI_VFS_PreviousFolder)                                                                         \
    NAMED(VFSAPI_VFS_ProcessPath)                                                                            \
    /* VFS search */                                                                                         \
    TYPED(VFSAPI_VFS_FindFirst, TVFSAPI_FindFirst)                                                           \
    NAMED(VFSAPI_VFS_FindNext)                                                                               \
    TYPED(VFSAPI_VFS_FindClose, TVFSAPI_FindClose)                                                           \
    /* VFS streams */                                                                                        \
    NAMED(VFSAPI_VFS_StreamCreate)                                                                           \
    NAMED(VFSAPI_VFS_StreamDestroy)                                                                          \
    NAMED(VFSAPI_VFS_StreamLoadFromFile)                                                                     \
    NAMED(VFSAPI_VFS_StreamRead)                                                                             \
    NAMED(VFSAPI_VFS_StreamSaveToFile)                                                                       \
    NAMED(VFSAPI_VFS_StreamSeek)                                                                             \
    NAMED(VFSAPI_VFS_StreamSetSize)                                                                          \
    NAMED(VFSAPI_VFS_StreamWrite)                                                                            \
    /* VFS attributes and editors */                                                                         \
    NAMED(VFSAPI_VFS_GetFileAttributesByName)                                                                \
    NAMED(VFSAPI_VFS_GetFileAttributesByNameNew)                                                             \
    NAMED(VFSAPI_VFS_SetFileAttributesByName)                                                                \
    NAMED(VFSAPI_VFS_GetFileEditorName)                                                                      \
    NAMED(VFSAPI_VFS_SetFileEditorName)

// Every export of every list, in the order above.
#define GORVIK_HOST_EXPORTS(NAMED, TYPED)                                                                    \
    GORVIK_CLIENTAPI_TABLE(NAMED, TYPED)                                                                     \
    GORVIK_CLIENTAPI_SINGLES(NAMED, TYPED)                                                                   \
    GORVIK_CLIENTAPI_CURSOR(NAMED, TYPED)                                                                    \
    GORVIK_VFSAPI_ENTRIES(NAMED, TYPED)

// Ready-made NAMED or TYPED arguments.
#define GORVIK_EXPORT_IGNORE(...)
// Takes the name and ignores anything after it, so one macro can fill both the NAMED and TYPED
// slots of a list. Each entry expands to its bare identifier followed by a comma, which suits an
// enumeration body. For example, GORVIK_CLIENTAPI_CURSOR(GORVIK_EXPORT_ENUMERATOR,
// GORVIK_EXPORT_ENUMERATOR) expands to ClientAPI_BeginCursor, ClientAPI_EndCursor, . In an
// enumeration with no explicit values, that gives 0 and 1 in list order. The trailing comma after
// the last entry is allowed there.
#define GORVIK_EXPORT_ENUMERATOR(Name, ...) Name,
// Like the enumerator form, this accepts one or two arguments and keeps only the name. Here the
// name is stringized into a literal followed by a comma, for an array initialiser. The # operator
// quotes the argument as written, so the text is the export's identifier even if a macro of that
// name exists. Expanding one list through both this macro and GORVIK_EXPORT_ENUMERATOR keeps the
// two aligned: the string at index 1 of the cursor list is "ClientAPI_EndCursor", matching
// enumerator value 1 when the enumeration starts at 0.
#define GORVIK_EXPORT_NAME(Name, ...) #Name,

namespace gorvik {

// The function pointer type of a typed entry, keyed by the entry's enumerator in the enumeration
// of its list; specialised with GORVIK_EXPORT_SIGNATURE(List, Name, Signature).
template <auto Entry> struct THostExportSignature;

} // namespace gorvik

// The template name is unqualified, so expand this inside namespace gorvik, where an explicit
// specialisation of THostExportSignature belongs. List must name the enumeration whose enumerator
// List::Name is the key. A TYPED slot passes only two arguments, so a wrapper has to supply List.
// The auto parameter makes the enumerator's type part of the key, so equal values from two lists
// stay distinct. Each specialisation ends with its own semicolon, so expansions chain with no
// separator. A second expansion for the same entry is a redefinition error. A NAMED entry gets no
// specialisation, so its Type fails to compile against the undefined primary template.
#define GORVIK_EXPORT_SIGNATURE(List, Name, Signature)                                                       \
    template <> struct THostExportSignature<List::Name> { using Type = Signature; };
