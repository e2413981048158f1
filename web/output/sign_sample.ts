// The sample picture of a sign card: the card's own draft (a preset) or a new
// draft of its template, on the sample project and without a prime company.
import { SAMPLE_PROJECT, type SampleItem } from './sample_item';
import { renderSignPdf } from './sign_renderer';
import { newSignDraft } from './sign_templates';

export async function renderSignSample(item: SampleItem): Promise<Uint8Array> {
  const draft = item.draft ?? newSignDraft(item.templateId ?? '');
  return await renderSignPdf(draft, SAMPLE_PROJECT, null);
}
