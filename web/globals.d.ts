// Build settings injected by Vite's define.
declare const __PRODUCT_PAGE_URL__: string;
