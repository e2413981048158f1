// The pieces the signs and inspections tabs borrow: the preview and sample
// pictures, the inspection and posting editor, and the statutory boards'
// generation and saving, which the documents tab lends.
import type { ProjectRecord } from '../../data/records';
import { boardOperations } from '../../output/documents_tab_ops';
import type { Toast } from '../../output/save_output';
import type { LegalBoardKind } from '../../output/sign_catalogue';

export { InspectionPostingEditor } from './InspectionPostingEditor';
export { LivePdfPreview } from './LivePdfPreview';
export { SampleThumbnail } from './SampleThumbnail';
export { renderSample } from '../../output/samples';

/** What the documents tab lends the signs tab for the three statutory boards. */
export interface StatutoryBoardOps {
  generate: (kind: LegalBoardKind) => Promise<Uint8Array>;
  save: (kind: LegalBoardKind) => Promise<void>;
}

export const statutoryBoardOps: ((project: ProjectRecord, onSaved: () => void, toast: Toast) => StatutoryBoardOps) | null = boardOperations;
