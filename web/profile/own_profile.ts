// What other screens use of the shared company profile: the cached default
// company, its views, and the push of the own company's row into it.
export { currentOwnProfile } from './own_profile_store';
export { engineerCandidatesFromProfile, mainOfficeOf, profileExpiryItems, staffRolesByName } from './own_profile_views';
export { syncOwnRowToShared } from './own_company_sync';
export { ConflictError } from './profile_store';
