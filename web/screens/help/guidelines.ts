// The titles of the government guidelines that documents and checks cite.
// One source: the requirement rules hold them; these are the names the
// documents use.
export {
  FOREIGN_WORKER_GUIDELINE_TITLE as FOREIGN_GUIDELINE_TITLE,
  SITE_SAFETY_GUIDELINE_TITLE,
  SOCIAL_INSURANCE_GUIDELINE_TITLE,
} from '../../rules/required_docs';
