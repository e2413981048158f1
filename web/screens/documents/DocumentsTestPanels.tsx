// Test-only: the documents folder's panels that journeys mount by name
// (see the app's test_panels.tsx).
import type { TestPanels } from '../app/test_panel_types';
import { DocumentsTab } from './DocumentsTab';
import { ExcelTemplatePanel } from './ExcelTemplatePanel';
import { InspectionPostingEditor } from './InspectionPostingEditor';
import { LivePreviewProbe, PreviewModalProbe, ThumbnailProbe } from './PreviewTestProbes';

export const testPanels: TestPanels = {
  'inspection-editor': ({ project, onSaved }) => <InspectionPostingEditor project={project} onSaved={onSaved} section="inspections" active />,
  'posting-editor': ({ project, onSaved }) => <InspectionPostingEditor project={project} onSaved={onSaved} section="postings" active />,
  documents: ({ project, onSaved }) => <DocumentsTab project={project} section="documents" active refreshKey={0} onSaved={onSaved} />,
  'excel-templates': ({ project, onSaved }) => <ExcelTemplatePanel project={project} onSaved={onSaved} />,
  'preview-modal': ({ project }) => <PreviewModalProbe project={project} />,
  'live-preview': () => <LivePreviewProbe />,
  'sample-thumbnail': () => <ThumbnailProbe />,
};
