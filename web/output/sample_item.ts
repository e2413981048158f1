/** A catalogue card as far as its sample picture needs it. */
export interface SampleItem {
  id: string;
  title: string;
  source: 'sign' | 'legal' | 'posting' | 'inspection';
  kind?: string;
  templateId?: string;
  draft?: unknown;
  presetId?: string;
}
