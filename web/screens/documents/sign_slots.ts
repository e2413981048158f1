// Slots of the signs and inspections tabs for the pieces that come with the
// statutory boards, the inspection sheets and the PDF preview. Each is null
// until its piece lands: the tabs then leave that part out (no preview, no
// sample picture, no statutory-board or inspection cards).
import type { ComponentType } from 'react';
import type { ProjectRecord } from '../../data/records';
import type { CatalogueItem, LegalBoardKind } from '../../output/sign_catalogue';

export interface LivePdfPreviewProps {
  cacheKey: string;
  generate: () => Promise<Uint8Array>;
  active: boolean;
  allowed?: boolean;
}

export interface SampleThumbnailProps {
  item: CatalogueItem;
  generate: (item: CatalogueItem) => Promise<Uint8Array>;
  active: boolean;
  revision: number;
}

export interface InspectionPostingEditorProps {
  project: ProjectRecord;
  section: 'inspection' | 'posting';
  kind: string;
  active: boolean;
  refreshKey: number;
  onSaved: () => void;
}

/** What the documents tab lends the signs tab for the three statutory boards. */
export interface StatutoryBoardOps {
  generate: (kind: LegalBoardKind) => Promise<Uint8Array>;
  save: (kind: LegalBoardKind) => Promise<void>;
}

export const LivePdfPreview: ComponentType<LivePdfPreviewProps> | null = null;
export const SampleThumbnail: ComponentType<SampleThumbnailProps> | null = null;
export const renderSample: ((item: CatalogueItem) => Promise<Uint8Array>) | null = null;
export const InspectionPostingEditor: ComponentType<InspectionPostingEditorProps> | null = null;
export const statutoryBoardOps: ((project: ProjectRecord, onSaved: () => void) => StatutoryBoardOps) | null = null;
