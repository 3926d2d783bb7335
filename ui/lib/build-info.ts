declare const __QUORVEL_BUILD__: {
  profile: string;
  apiOrigin: string;
  webOrigin: string;
  serviceDomain: string;
  updateEndpoint: string;
  updatePublicKey: string;
};

export const buildInfo = __QUORVEL_BUILD__;
export const isDevelopmentBuild = buildInfo.profile === "development";
