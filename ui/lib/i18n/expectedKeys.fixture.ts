// Every key of the two text tables, family by family, in the compact form the product
// team keeps them in: keys sharing their second segment are written once, followed by the
// remaining segments in braces (`invite.{accepted, alreadyOpened}` under `app` stands for
// `app.invite.accepted` and `app.invite.alreadyOpened`). The tables must hold exactly these.
export const expectedFamilies: ReadonlyArray<{ family: string; size: number; groups: readonly string[] }> = [
  {
    family: "common",
    size: 25,
    groups: [
      "add, cancel, close, create, creating, default, delete, deleting, loading, none, open, permissions, processing, retry, save, search, settings, system, unknown, botBadge, membersCount, peopleCount, updatedAt, loadMore, download",
    ],
  },
  {
    family: "app",
    size: 44,
    groups: [
      "updater.{startupChecking, skip, downloading, finishing, updateFound, prepareTitle, errorTitle, installingTitle, metaChecking, metaError, metaProgress, metaPreparing, downloadProgressWithTotal, downloadProgress, deepLinkFailed, downloadFailed}",
      "invite.{accepted, alreadyOpened, openFailed}",
      "handoff.{failed}",
      "deepLink.{invalid}",
      "page.{serverFocusDefault, inviteMemberAlreadyThere, serverInviteSent, blocked, unblocked, groupCreated, loading.kicker, loading.title, loading.body, loading.status, memberPlaceholder.title, memberPlaceholder.body, channelPlaceholder.kicker, channelPlaceholder.title, channelPlaceholder.body, groupModal.title, groupModal.description, groupModal.confirm, channelContent.readyKicker, channelContent.waitingTitle, channelContent.waitingBody, channelContent.focusKicker, channelContent.noActiveChannel}",
    ],
  },
  {
    family: "login",
    size: 43,
    groups: [
      "hero.{product, title, body, feature.security.title, feature.security.body, feature.chat.title, feature.chat.body, feature.voice.title, feature.voice.body}",
      "mode.{register, welcomeBack}",
      "title.{register, login}",
      "subtitle.{register, login}",
      "field.{username, displayName, email, identifier, password}",
      "placeholder.{username, displayName, email, identifier, passwordRegister, passwordLogin}",
      "usernameHint",
      "legal.{title, subtitle, loading, open, version}",
      "submit.{loading, register, login}",
      "switch.{registerPrefix, registerAction, loginPrefix, loginAction}",
      "error.{legalLoadingRetry, legalAcceptanceRequired, legalUnavailable, generic}",
    ],
  },
  {
    family: "settings",
    size: 99,
    groups: [
      "title, subtitle, kicker, close",
      "nav.{profile, server, audio, app}",
      "app.{kicker, title, subtitle, autostartTitle, autostartSubtitle, autostartUnavailable}",
      "profile.{kicker, title, subtitle, uploadAvatar, removeAvatar, save, saving, blockedTitle, blockedSubtitle, blockedEmpty, unblock, unblocking, blockedAt, directMessagesTitle, directMessagesSubtitle, updatesTitle, updatesConfigured, updatesNotConfigured, checkUpdates, checkingUpdates, installUpdate, installingUpdate, availableUpdate, currentVersion}",
      "server.{kicker, mentionsTitle, mentionsSubtitle}",
      "audio.{kicker, title, subtitle, localeTitle, localeSubtitle, localeLabel, locale.system, locale.tr, locale.en, voiceModeTitle, voiceModeSubtitle, voiceMode.openMic, voiceMode.pushToTalk, pushToTalkLabel, pushToTalkCapture, pushToTalkReset, pushToTalkDefaultHint, pushToTalkRegistered, inputTitle, inputSubtitle, testMic, stopMicTest, inputDevice, inputAccessPending, inputMissing, inputGain, outputTitle, outputSubtitle, outputDevice, outputGain, noiseSuppressionTitle, noiseSuppressionSubtitle, deviceLabelMic, deviceLabelSpeaker}",
      "toast.{profileUpdated, profileUpdateFailed, avatarUpdated, avatarUpdateFailed, avatarRemoved, avatarRemoveFailed, updaterUnavailable, updateAlreadyCurrent, updateReady, updateInstallStarting, updateCheckFailed, updateInstallFailed, directMessagesEnabled, directMessagesDisabled, directMessagesFailed, unblockSuccess, unblockFailed, serverMentionsFailed, devicesReadFailed, autostartEnabled, autostartDisabled, autostartFailed}",
      "updates.{fallbackSummary, publishedAt}",
    ],
  },
  {
    family: "pushToTalk",
    size: 7,
    groups: [
      "unassigned, captureCancelled, primaryKeyRequired, unsupportedKey, desktopOnly, shortcutRequired, registerFailed",
    ],
  },
  {
    family: "notifications",
    size: 28,
    groups: [
      "kind.{tag, reply, reaction, friend, conversation, call, default}",
      "actor.{someone}",
      "headline.{tag, reply, reaction, friendRequest, friendAccepted, conversationDefault, callDefault, default}",
      "preview.{tag, default}",
      "time.{justNow}",
      "center.{aria, title, unreadCount, subtitleUnread, subtitleEmpty, markAllRead, closeAria, emptyTitle, emptyBody}",
    ],
  },
  {
    family: "connection",
    size: 6,
    groups: [
      "reconnectingTitle, reconnectingBody, disconnectedTitle, disconnectedBody, reconnect, connecting",
    ],
  },
  {
    family: "empty",
    size: 4,
    groups: [
      "kicker, title, body, addServer",
    ],
  },
  {
    family: "members",
    size: 23,
    groups: [
      "group.{online, offline}",
      "loadMore.{render, fetch}",
      "placeholder.{title, body}",
      "status.{serverMuted, localMuted}",
      "popout.{fullProfile, moreRoles, inServer, commands, commandsOfflineHint, commandsEmpty, roles, rolesEmpty, note, noteVisibleOnlyToYou, noteLoading, notePlaceholder, noteLoadFailed, noteSaveFailed, noteSaving}",
    ],
  },
  {
    family: "profile",
    size: 30,
    groups: [
      "modal.{closeAria, message, messageOpening, loadingTitle, userFallback, nicknameInServer, loadingBadges}",
      "tab.{info, servers, mutualServers, friends, mutualFriends}",
      "section.{serverRoles, note, noteVisibleOnlyToYou, noteLoading, notePlaceholder, noteSaving, serversLoading, serversEmptySelf, serversEmptyOther, friendsLoading, friendsEmptySelf, friendsEmptyOther}",
      "toast.{loadFailed, noteSaveFailed}",
      "badge.{friend, friendSince, notFriend, inServer}",
    ],
  },
  {
    family: "moderation",
    size: 65,
    groups: [
      "audio.{volume, volumeAria, localMute}",
      "timeoutPreset.{30m, 1h, 6h, 24h, 3d, 7d, custom}",
      "menu.{manageRoles, rolesHelp, roleEnabled, inviteToServer, inviteHelp, message, messageOpening, block, unblock, blocking, unblocking, timeoutApply, timeoutClear, serverMute, ban, kick}",
      "dialog.{kicker, kickTitle, kickBody, kickBusy, timeoutTitle, timeoutBody, timeoutCustomEnd, reason, timeoutReasonPlaceholder, timeoutBusy, timeoutInvalid, banTitle, banBody, banReason, banReasonPlaceholder, banBusy}",
      "toast.{userBlocked, userUnblocked, inviteAlreadyMember, inviteSent, localMuteEnabled, localMuteDisabled, kickSuccess, timeoutApplied, timeoutCleared, banApplied}",
      "roles.{kicker, body, noExtraPermissions, saving, save}",
      "rolesSaved, memberRolesUpdateFailed, memberMuteUpdateFailed, memberKickFailed, timeoutApplyFailed, timeoutLiftFailed, banApplyFailed, moveMemberFailed",
    ],
  },
  {
    family: "mentions",
    size: 5,
    groups: [
      "roleFallback, labelFallback, roleTypeLabel",
      "section.{users, roles}",
    ],
  },
  {
    family: "chat",
    size: 108,
    groups: [
      "search.{placeholder, clear, kicker, panelTitle, resultsCount, minChars, closeAria, authorFilter, allUsers, ready, loading, errorTitle, empty, loadMore}",
      "pins.{title, kicker, panelTitle, count, closeAria, loading, errorTitle, empty}",
      "drop.{title, body}",
      "command.{ambiguous, attachmentsUnsupported}",
      "attachFile, attachments, removeAttachment, uploadFailed, sendFailed, replying, attachmentCount, contentUnavailable, deletedMessage, clearReply, placeholder, addGif, emoji, sending, send, replyAttachments, pinsLoadFailed, searchLoadFailed, searchLoadMoreFailed, pinUpdateFailed, reactionApplyFailed, reactionUsersLoadFailed, reactionRemoveFailed, reactionsClearFailed, edited, editFailed, deleteConfirm, pinned, unpinned, fileSaved, downloadStarted, fileSaveFailed, savingFile, editHint, pinnedBadge, attachmentsAria, imagePreviewButtonAria, imagePreviewDialogAria, imagePreviewClose, imageLoading, reportPrompt, reportSent, reportAlreadySent, reportFailed",
      "attachment.{uploading, ready}",
      "reaction.{emojiFallback, count, removeOwn, clearAll, usersTitle, usersLoading, usersEmpty, remove}",
      "reactionPicker.{title, subtitle, unicodeTitle, unicodeAria, pickEmoji, customTitle, loading, customAria, empty}",
      "slashSuggestions.{aria, title}",
      "action.{reply, react, edit, delete, pin, unpin, report}",
      "report.{kicker, title, body, reasonLabel, placeholder, submit, submitting}",
      "empty.{kicker, title, body}",
    ],
  },
  {
    family: "typing",
    size: 3,
    groups: [
      "one, two, many",
    ],
  },
  {
    family: "invite",
    size: 2,
    groups: [
      "locale.{preference}",
      "error.{prepareFailed}",
    ],
  },
  {
    family: "presence",
    size: 5,
    groups: [
      "online, idle, dnd, offline",
      "error.{updateFailed}",
    ],
  },
  {
    family: "social",
    size: 240,
    groups: [
      "groupPicker.{kicker, optionalKicker, nameTitle, selectedCount, namePlaceholder, friendsKicker, peopleTitle, empty, saving}",
      "rename.{kicker, title, body, headingKicker, heading, placeholder, saving, submit}",
      "friendsSidebar.{kicker, title, subtitle, emptySubtitle, searchPlaceholder, searchAria, noResultsTitle, noFriendsTitle, noResultsBody, noFriendsBody}",
      "inbox.{kicker, title, subtitle, emptySubtitle, searchPlaceholder, searchAria, filter.all, filter.direct, filter.group, newDirectMessage, groupLabel, directLabel, inVoiceCount, noMessages, noResultsTitle, noConversationsTitle, noResultsBody, noConversationsBody, directFallback, groupFallback}",
      "directMessageOpenFailed, userBlockFailed, userUnblockFailed, serverInviteSendFailed, voiceJoinFailed, callNotificationFailed, addMembersFailed, groupRenameFailed, friendRequestSendFailed, friendRequestAcceptFailed, friendRequestRejectFailed, friendRemoveFailed, friendRequestCancelFailed, memberDirectoryLoadFailed, groupCreateFailed",
      "toast.{friendRequestSent, friendRequestAccepted, friendRequestRejected, friendRemoved, friendRequestCancelled}",
      "actions.{createGroup, open, message, startMessage, sendRequest, sendingRequest, accept, accepting, reject, cancelRequest, cancel, cancelling, removeFriend, removingFriend, join, addFriend, block, blocking, unblock, unblocking, rejecting, call, startGroupCall, leave, addPeople, renameGroup}",
      "state.{blocked, pending}",
      "search.{placeholder, aria, minChars, loading, noResults}",
      "panel.{toolsKicker, toolsTitle, toolsSubtitle, quickActionKicker, groupChatTitle, findUserKicker, addFriendTitle, incomingKicker, incomingTitle, incomingEmpty, outgoingKicker, outgoingTitle, outgoingEmpty}",
      "requestsPanel.{kicker, title, subtitle, findUserKicker, addFriendTitle, incomingKicker, incomingCount, outgoingKicker, outgoingCount, selectedKicker, sharedServersTitle, sharedServerMembers, noSharedServerFriend, noSharedServerUser}",
      "conversationPanel.{kicker, title, subtitle, quickActionKicker, newGroupTitle, newGroupBody, safetyKicker, safetyTitle, safetyPrivacyLabel, safetyPrivacyBody, safetyModerationLabel, safetyModerationBody, findUserKicker, findUserTitle, incomingKicker, incomingCount, outgoingKicker, outgoingCount, selectedKicker, sharedServersTitle, sharedServerMembers, noSharedServerFriend, noSharedServerUser}",
      "inviteCard.{kicker, loading, expired, maxUsesReached, temporary, permanent, opening, unavailable}",
      "friendsCenter.{historyLoadFailed, olderMessagesLoadFailed, userBlocked, userUnblocked, kicker, title, subtitle, emptyKicker, emptyTitle, emptyBody, friendSince, lastMessageAt, headerSubtitle, noSharedServersShort, blockedByUserChip, incomingRequestChip, requestSentChip, notFriendChip, acceptFriendship, summary.blockedWithHistory, summary.blocked, summary.blockedByUserWithHistory, summary.blockedByUser, summary.activeConversation, summary.friendNoConversation, summary.userNoConversation, lead.blocked, lead.blockedByUser, lead.friend, lead.user, attachOptionsAria, composer.blocked, composer.blockedByUser, composer.existing, composer.new}",
      "conversationCenter.{historyLoadFailed, olderMessagesLoadFailed, voiceLeaveFailed, groupCallSent, directCallSent, directUpgradedToGroup, membersAdded, groupRenamed, kicker, title, subtitle, emptyKicker, emptyTitle, emptyBody, directLeadLabel, newLeadLabel, groupConversation, directMessage, groupTypeChip, directTypeChip, safeChatLabel, safeChatBody, noActiveVoice, ownerSuffix, mutedSuffix, directConversation, newConversation, groupSubtitle, directSubtitle, newSubtitle, defaultSubtitle, summary.group, summary.direct, summary.new, lead.group, lead.direct, lead.new, composer.group, composer.direct, composer.default, composer.new, modal.directToGroupTitle, modal.groupAddMembersTitle, modal.directToGroupDescription, modal.groupAddMembersDescription, modal.directToGroupConfirm, modal.groupAddMembersConfirm}",
    ],
  },
  {
    family: "serverSettings",
    size: 261,
    groups: [
      "bansLoadFailed, banLiftFailed, emojisLoadFailed, emojiCreateFailed, emojiUpdateFailed, emojiDeleteFailed, invitesLoadFailed, inviteCreateFailed, inviteDeleteFailed, auditLogLoadFailed, permissionsLoadFailed, permissionsUpdateFailed, roleCreateFailed, roleUpdateFailed, roleDeleteFailed, roleReorderFailed, updateFailed, avatarUploadFailed, bannerUploadFailed, avatarRemoveFailed, bannerRemoveFailed",
      "bans.{title, body, activeCount, loading, empty, createdBy, status, statusActive, statusLifted, createdAt, liftedAt, reason, lifting, lift, archive, liftSuccess}",
      "moderation.{activeTitle, activeBody, activeCount, activeEmpty, expiresAt, clearing, clearTimeout, clearTimeoutSuccess, logsTitle, logsBody, logsLoading, logsEmpty, action.timeout, action.timeoutCleared, action.ban, action.banLifted, action.kick, action.mute}",
      "emojis.{fileRequired, nameRequired, nameEmpty, createSuccess, updateSuccess, deleteSuccess, deleteConfirm, createTitle, createBody, createChip, nameLabel, namePlaceholder, fileLabel, changeFile, selectFile, noFile, createBusy, create, clear, catalogTitle, catalogBody, loading, empty, animated, static, editName, save, saveBusy, delete, deleteBusy, externalTitle, externalBody, externalChip}",
      "invites.{access.createManage, access.createOnly, access.manageOnly, createTitle, createNoPermission, createManageBody, createOnlyBody, unlimitedTitle, unlimitedBody, permissionHint, createBusy, createUnlimited, create24h, createUnlimitedSuccess, create24hSuccess, latestLabel, copied, copyLink, copyCode, historyTitle, historyBody, loading, empty, createdBy, status, uses, createdAt, linkShort, codeShort, delete, deleteBusy, deleteSuccess, lifetimeUnlimited, lifetimeExpired, lifetimeDaysHours, lifetimeHoursMinutes, lifetimeMinutes}",
      "permissions.{updateSuccess, resourceTitle, resourceBody, categoryChip, channelChip, categoriesTab, channelsTab, selectCategory, selectChannel, noResource, editorTitle, editorBody, resourceNone, resourceCategory, resourceChannel, selectedSurfaceLabel, newRule, save, saveBusy, empty, targetType, targetTypeEveryone, targetTypeRole, targetTypeMember, roleLabel, memberLabel, noRole, noMember, remove, allow, deny, allowState, denyState, group.server.title, group.server.body, group.invites.title, group.invites.body, group.moderation.title, group.moderation.body, group.reactions.title, group.reactions.body, group.channel.title, group.channel.body, loading}",
      "roles.{createSuccess, updateSuccess, deleteSuccess, reorderSuccess, deleteConfirm, sidebarTitle, createAria, systemChip, identityTitle, identityBody, defaultChip, customChip, nameLabel, colorLabel, clearColor, settingsTitle, settingsBody, displaySeparatelyTitle, displaySeparatelyBody, mentionableTitle, mentionableBody, permissionsTitle, permissionsBody, delete, save, saveBusy, empty}",
      "modal.{closeAria, kicker, body}",
      "nav.{general, permissions, roles, emojis, moderation, bans, invites}",
      "general.{headerKicker, title, body, bannerKicker, bannerBody, appearanceTitle, appearanceBody, iconUploading, iconChange, iconAdd, backgroundUploading, backgroundChange, backgroundAdd, removeIcon, removeBackground, identityTitle, identityBody, ownerChip, adminChip, nameLabel, summaryTitle, summaryBody, memberLabel, ownershipLabel, createdAtLabel, appearanceLabel, ownershipSelf, ownershipOther, appearanceRich, appearanceDefault, save, saveBusy, updateSuccess, iconUpdated, backgroundUpdated, iconRemoved, backgroundRemoved}",
      "header.{permissionsKicker, permissionsTitle, permissionsBody, rolesKicker, rolesTitle, rolesBody, emojisKicker, emojisTitle, emojisBody, moderationKicker, moderationTitle, moderationBody, bansKicker, bansTitle, bansBody, invitesKicker, invitesTitle, invitesBody}",
    ],
  },
  {
    family: "serverPermissions",
    size: 50,
    groups: [
      "administrator.{label, description}",
      "manageServerSettings.{label, description}",
      "createInvites.{label, description}",
      "manageInvites.{label, description}",
      "createChannels.{label, description}",
      "editChannels.{label, description}",
      "deleteChannels.{label, description}",
      "manageChannelOrder.{label, description}",
      "manageRoles.{label, description}",
      "kickMembers.{label, description}",
      "muteMembers.{label, description}",
      "moveMembers.{label, description}",
      "manageMessages.{label, description}",
      "addReactions.{label, description}",
      "manageReactions.{label, description}",
      "manageCustomEmoji.{label, description}",
      "useExternalEmoji.{label, description}",
      "banMembers.{label, description}",
      "timeoutMembers.{label, description}",
      "viewChannel.{label, description}",
      "sendMessages.{label, description}",
      "readMessageHistory.{label, description}",
      "connect.{label, description}",
      "speak.{label, description}",
      "stream.{label, description}",
    ],
  },
  {
    family: "createServer",
    size: 17,
    groups: [
      "error.{generic, invalidInvite}",
      "modal.{createKicker, joinKicker, createTitle, joinTitle, createBody, joinBody, tabCreate, tabJoin, nameLabel, namePlaceholder, createSubmit, joinCodeLabel, joinCodePlaceholder, joinSubmit, validating}",
    ],
  },
  {
    family: "externalLink",
    size: 7,
    groups: [
      "error.{openFailed}",
      "modal.{kicker, title, body, defaultTitle, open, opening}",
    ],
  },
  {
    family: "inviteModal",
    size: 18,
    groups: [
      "kicker, noPermission, manageBody, createOnlyBody, codeLabel, preparingCode, expiryAt, expiryUnlimited, preparingBody, chipUnlimited, chip24h, maxUses, unlimitedUses, toggleTitle, toggleBody, linkLabel, preparingLink, closeWindow",
    ],
  },
  {
    family: "screenShare",
    size: 32,
    groups: [
      "modal.{resolution.720.note, resolution.900.note, resolution.1080.note, frameRate.30.note, frameRate.60.note, kicker, title, body, statusTitle, connectedTo, noChannel, noPermission, statusLive, statusReady, streamOff, streamVisible, streamSwitchesView, streamVoiceOnly, selectedProfile, audioLiveActive, audioRequestedMissing, audioOff, audioWillRequest, audioVideoOnly, videoTitle, videoBody, systemAudioTitle, systemAudioBody, changeSource, end, start, starting}",
    ],
  },
  {
    family: "serverManage",
    size: 15,
    groups: [
      "success.{delete, leave}",
      "error.{delete, leave}",
      "kicker, confirmLabel, confirmHint",
      "title.{delete, leave}",
      "body.{delete, leave}",
      "detail.{delete, leave}",
      "action.{delete, leave}",
    ],
  },
  {
    family: "serverSidebar",
    size: 6,
    groups: [
      "dockLabel, homeAria, addServer",
      "menu.{settings, delete, leave}",
    ],
  },
  {
    family: "channelSidebar",
    size: 68,
    groups: [
      "reorderFailed, createCategoryFailed, createChannelFailed, updateChannelFailed, updateCategoryFailed, deleteChannelFailed, deleteCategoryFailed, serverMenuAria, backgroundAlt",
      "voice.{localMuted, localUnmuted, dragToMove, streamClose, streamOpen, liveBadge, serverMuted, micOff, selfDeafened, localMutedTitle, connected, openProfile, inviteToServer, inviteHint}",
      "serverMenu.{settings, invite, createChannel, createCategory, deleteServer, leaveServer}",
      "toolbar.{channels, addChannel, addCategory}",
      "preview.{moveTextChannel, moveVoiceChannel, moveCategory, voiceDrop}",
      "modal.{channelKicker, categoryKicker, createCategoryTitle, createChannelTitle, createCategoryBody, createChannelInCategoryBody, createChannelBody, nameLabel, categoryNamePlaceholder, channelNamePlaceholder, typeLabel, typeText, typeVoice, topicLabel, topicPlaceholder, deleteTitle, editBodyChannel, editBodyCategory, permissionsBodyChannel, permissionsBodyCategory, deleteBodyCategory, deleteBodyChannel, noUndo}",
      "permissions.{addRoleRule, selectRole, addMemberRule, selectMember, loadingTitle, loadingBody, baseAccess, roleRule, memberRule}",
    ],
  },
  {
    family: "voice",
    size: 63,
    groups: [
      "view.{kicker, liveChip, idleChip, leave, participantsTitle, participantsConnected, participantsPending, chipConnecting, chipConnected, chipReady, stateSpeaking, stateLocallyMuted, stateMicOff, stateReady, noteOnlyYouMuted, noteMicOff, noteLineOpen, emptyKicker, emptyAlone, emptyReady, emptyJoined, emptyIdle, join, joining, controlsKicker, controlsTitle, controlsBody}",
      "screenShareView.{liveKicker, localTitle, remoteTitle, fullscreenOff, fullscreenOn, peopleChip, liveChip, returnChat, waitingKicker, waitingTitle, waitingBody, settings, stop, leaveStream, leaveChannel, localControlsHint, remoteAudioMuted, remoteAudioPlaying}",
      "service.{joinMicFailed, joinNoSpeak, channelJoinFailed, conversationJoinFailed, serverMutedBlocked, noSpeakPermission, serverMutedStillListening}",
      "screenShare.{surface.browser, surface.window, surface.monitor, surface.default, label, stopped, requireVoice, notAllowed, unsupported, started, startFailed}",
    ],
  },
  {
    family: "signalr",
    size: 3,
    groups: [
      "voiceMoveFailed, voicePingDefaultLabel, voicePingInvite",
    ],
  },
  {
    family: "errors",
    size: 76,
    groups: [
      "common.{unexpected, network, resource_not_found}",
      "api.{auth.authentication_required, auth.credential_required, auth.email_invalid, auth.email_taken, auth.handoff_code_invalid, auth.handoff_code_required, auth.invalid_credentials, auth.legal_documents_required, auth.platform_banned, auth.refresh_bot_unsupported, auth.refresh_token_invalid, auth.session_user_unavailable, auth.username_invalid, auth.username_taken, invites.already_member, invites.current_user_unavailable, invites.direct_message_blocked, invites.direct_message_disabled, invites.expired, invites.expiry_invalid, invites.max_uses_exceeded, invites.max_uses_invalid, invites.not_found, invites.server_banned, invites.server_not_found, invites.target_already_member, invites.target_user_invalid, invites.target_user_not_found, messages.attachment_duplicate, messages.attachment_file_name_invalid, messages.attachment_limit_exceeded, messages.attachment_rate_limited, messages.attachment_storage_unavailable, messages.attachment_upload_invalid, messages.command_format_invalid, messages.command_name_mismatch, messages.command_selection_required, messages.command_target_not_found, messages.command_target_required, messages.command_validation_failed, messages.content_invalid, messages.content_required, messages.direct_message_blocked, messages.message_not_found, messages.operation_forbidden, messages.report_already_exists, messages.report_reason_too_long, messages.request_invalid, messages.reply_target_not_found, messages.search_query_too_short, messages.send_blocked, messages.slash_command_ambiguous, messages.slash_command_attachment_unsupported, messages.self_report_forbidden, messages.user_unavailable, messages.read_state_update_failed, voice.channel_not_found, voice.channel_type_invalid, voice.conversation_call_blocked, voice.conversation_not_found, voice.conversation_participant_unavailable, voice.join_blocked_by_timeout, voice.user_unavailable, moderation.member_list_cursor_invalid, moderation.member_not_found, moderation.move_target_channel_invalid, moderation.move_target_channel_not_found, moderation.move_target_member_not_in_voice, moderation.owner_cannot_leave, moderation.server_media_invalid, moderation.server_name_required, moderation.server_not_found, moderation.timeout_duration_invalid}",
    ],
  },
];

export const expectedKeyCount = 1353;
export const expectedParameterisedCount = 118;
