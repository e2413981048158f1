// The sample picture of a sign card. Signs are drawn by the sign renderer,
// which is not part of this build yet: until it is, a sign's sample fails
// and its card shows the name alone.
import type { SampleItem } from './sample_item';

export async function renderSignSample(item: SampleItem): Promise<Uint8Array> {
  await Promise.resolve();
  throw new Error(`看板の見本はまだ作れません: ${item.title}`);
}
