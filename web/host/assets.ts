// Static files of the interface's own origin (fonts and the like). They come
// from the same asset table as the page, so the content-security policy's
// 'self' covers them in the window and in the test host alike.

export interface AssetAnswer {
  status: number;
  ok: boolean;
  bytes: Uint8Array;
}

/** The asset at a path relative to the page's origin; the HTTP status is returned, not thrown. */
export async function fetchAsset(path: string): Promise<AssetAnswer> {
  const url = new URL(path.replace(/^\/+/, ''), globalThis.location?.origin ? `${globalThis.location.origin}/` : undefined);
  const res = await fetch(url, { cache: 'force-cache' });
  const bytes = res.ok ? new Uint8Array(await res.arrayBuffer()) : new Uint8Array(0);
  return { status: res.status, ok: res.ok, bytes };
}
