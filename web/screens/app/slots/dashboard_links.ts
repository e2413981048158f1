// Slot: resolving where a dashboard row or a request leads. Null answers mean
// "not found", and the root then opens the project list.
export { projectOfRequest, resolveNoticeDestination } from '../../../data/notice_links';
