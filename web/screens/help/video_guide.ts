// Opening the maker's video guide in the user's browser. The host opens the
// address it was built with; the page never passes one.
import { invoke } from '../../host/invoke';

/** The product page the host opens (the same build setting). */
const PRODUCT_PAGE_URL: string = __PRODUCT_PAGE_URL__;

export const VIDEO_GUIDE_FAILED = `ブラウザを開けませんでした。お手数ですが、次のアドレスをブラウザに貼り付けてください：${PRODUCT_PAGE_URL}`;

/** True when the host opened the browser, false when it refused or failed. */
export async function openVideoGuide(): Promise<boolean> {
  try {
    await invoke('open_video_guide');
    return true;
  } catch {
    return false;
  }
}
