// What other screens use of the shared company profile: the cached default
// company, its views, and the push of the own company's row into it.
export { currentOwnProfile, loadOwnProfile, subscribeOwnProfile } from './own_profile_store';
export { compactName, engineerCandidatesFromProfile, mainOfficeOf, profileExpiryItems, staffRolesByName } from './own_profile_views';
export { PERMIT_KEPT_TEXT, syncOwnRowToShared, type SyncOutcome } from './own_company_sync';
export { ConflictError } from './profile_store';
