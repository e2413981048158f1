// The spreadsheet template merge worker: a module worker that runs one merge
// per request away from the page (the merge and its messages are in
// template_merge_off_page).
import { serveTemplateMerge } from './template_merge_off_page';

serveTemplateMerge(self);
